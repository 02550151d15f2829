#include "net/handlers/Handlerbeibao_system.h"
