"""The layer check against small planted trees: each forbidden include is found, the allowed ones pass."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            file = pathlib.Path(root, path)
            file.parent.mkdir(parents=True, exist_ok=True)
            file.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_forbidden_includes_fail(self):
        cases = {
            "platform/ui/Button.h": '#include "widgets/MapNavigator.h"\n',
            "platform/engine/Log.cpp": '#include "launcher/LogUtils.h"\n',
            "net/SocketManager.cpp": '#include "net/handlers/MessageHandlerFactory.h"\n',
            "text/CustomTagProcessor.cpp": '#include "popups/PopupManger.h"\n',
            "widgets/MainStatusBar.cpp": '  #  include "panels/SkillPageManager.h"\n',
            "devworld/src/main.cpp": '#include "net/LineFramer.h"\n',
            "account/Login.cpp": '#include "devworld/src/AccountStore.h"\n',
        }
        for path, text in cases.items():
            with self.subTest(path=path):
                code, out = run({path: "// a file\n" + text})
                self.assertEqual(code, 1)
                self.assertIn(path + ":2:", out)

    def test_allowed_includes_pass(self):
        code, out = run({
            "platform/ui/Button.h": '#include "platform/engine/Log.h"\n#include <QString>\n',
            "net/handlers/Handler0.cpp": '#include "widgets/MapNavigator.h"\n#include "net/SocketManager.h"\n',
            "panels/SettingsPanel.cpp": '#include "logview/MainPlay.h"\n#include "platform/ui/Button.h"\n',
            "app/main.cpp": '#include "net/handlers/HandlerTable.h"\n#include "account/Login.h"\n',
            "devworld/src/game/GameServer.cpp": '#include "devworld/src/WorldLog.h"\n',
            "tests/widgets/FooTest.cpp": '#include "app/TemplateCatalogue.h"\n',
        })
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
