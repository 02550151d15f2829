#include "net/handlers/Handlerequip_ui.h"
