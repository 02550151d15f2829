"""The client's accessibility tree as a screen reader sees it from outside the process.

A private X server (Xvfb), a private D-Bus session with the at-spi2 bus on it, the local world
and the real client in its window; the tree is then read over at-spi2 with pyatspi, as Orca
reads it: the log-in form's controls by name and role, an entry typed into and read back, a
button pressed through its action with the focus event that follows, and then, in the play
scene, a tab pressed through its action. Exits 77 (skipped) only when the X server or the buses
cannot start; every process it starts ends with it.

    access_tree_test.py BIN_DIR
"""
import ctypes
import os
import pathlib
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The whole run stays well inside the CTest timeout, the sanitizer build included.
RUN_SECONDS = 50
START_SECONDS = 10
SCREEN_SECONDS = 20
WINDOW_TITLE = "江湖 · mudclient"


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def die_with_parent():
    # A child must not outlive this test, even when the test itself is killed.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Processes:
    """Every process the test starts, each in a group of its own (with what it spawns)."""

    def __init__(self):
        self.started = []

    def start(self, args, env, **kwargs):
        process = subprocess.Popen(args, env=env, start_new_session=True,
                                   preexec_fn=die_with_parent, **kwargs)
        self.started.append(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=5)
        # What the process spawned into its group (the bus's daemons) goes with it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def stop_all(self):
        for process in reversed(self.started):
            self.stop(process)


# What each process wrote past the last line read: a line is read whole, however it arrived.
_pending = {}


def read_line(process, seconds):
    """One line of the process's standard output, or None when none came in time."""
    deadline = time.monotonic() + seconds
    buffered = _pending.setdefault(process.pid, bytearray())
    while b"\n" not in buffered:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            return None
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            return None
        buffered += chunk
    line, _, rest = bytes(buffered).partition(b"\n")
    buffered[:] = rest
    return line.decode().strip()


def start_x(processes, env):
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        raise Skip("no Xvfb")
    x = processes.start([xvfb, "-displayfd", "1", "-screen", "0", "1280x1024x24",
                         "-nolisten", "tcp"], env, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL)
    number = read_line(x, START_SECONDS)
    if not number:
        raise Skip("Xvfb did not start")
    return ":" + number


def start_buses(processes, env):
    """A session bus of the test's own and the at-spi2 bus on it; its address."""
    daemon = shutil.which("dbus-daemon")
    if not daemon:
        raise Skip("no dbus-daemon")
    session = processes.start([daemon, "--session", "--nofork", "--print-address=1"], env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = read_line(session, START_SECONDS)
    if not address:
        raise Skip("the session bus did not start")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    launcher = next((path for path in ("/usr/libexec/at-spi-bus-launcher",
                                       "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                     if os.access(path, os.X_OK)), None)
    if not launcher:
        raise Skip("no at-spi-bus-launcher")
    processes.start([launcher, "--launch-immediately", "--a11y=1"], env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    from gi.repository import Gio, GLib
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        try:
            reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 1000,
                                  None)
            if reply.unpack()[0]:
                return address
        except GLib.Error:
            pass
        time.sleep(0.1)
    raise Skip("the at-spi2 bus did not start")


def start_world(processes, env, bin_dir, data):
    world = processes.start([str(bin_dir / "mudworld"), "--data-dir", str(data), "--game-port",
                             "0", "--account-port", "0", "--content-port", "0", "--fast"], env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    game_port = None
    while True:
        line = read_line(world, START_SECONDS)
        check(line is not None, "mudworld did not say it was ready")
        if line == "mudworld: ready":
            break
        found = re.match(r"mudworld: game [\d.]+:(\d+)$", line)
        game_port = found.group(1) if found else game_port
    check(game_port, "mudworld did not name its game port")
    return game_port


def start_client(processes, env, bin_dir, data, arguments):
    data.mkdir()
    # A returning player: the first-run guide counts as read, so the screen is the one asked for.
    (data / "preferences.ini").write_text("[int]\nHasOpenedBefore=1\n")
    client_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                      QT_XCB_GL_INTEGRATION="none", MUDCLIENT_DATA_DIR=str(data))
    return processes.start([str(bin_dir / "mudclient")] + arguments, client_env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Reader:
    """The desktop as a screen reader walks it, with the events it is told."""

    def __init__(self):
        import pyatspi
        from gi.repository import GLib
        self.atspi = pyatspi
        self.context = GLib.MainContext.default()
        self.focused = []
        self.checked = []  # (name, turned on) of each control said to turn on or off
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self.on_checked, "object:state-changed:checked")

    def on_focus(self, event):
        if event.detail1:
            self.focused.append((event.source.getRoleName(), event.source.name))

    def on_checked(self, event):
        self.checked.append((event.source.name, bool(event.detail1)))

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait_for(self, what, seconds, describe):
        """The first true value of what(), pumping events meanwhile; fails with describe()."""
        deadline = time.monotonic() + seconds
        while True:
            self.pump()
            try:
                found = what()
            except Failure:
                raise
            except Exception:  # an object that went away while being read
                found = None
            if found:
                return found
            if time.monotonic() > deadline:
                raise Failure(describe())
            time.sleep(0.05)

    def window_of(self, process):
        """The client's window: a frame named by its title, in the application of that process."""
        desktop = self.atspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == process.pid:
                check(app.name == "mudclient", f"the application is named {app.name!r}")
                for window in app:
                    if window.getRole() == self.atspi.ROLE_FRAME and window.name == WINDOW_TITLE:
                        return window
        return None

    @staticmethod
    def items(window):
        return [(child.getRoleName(), child.name, child) for child in window]

    @staticmethod
    def dump(window):
        return "\n".join(f"  [{role}] {name}" for role, name, _ in Reader.items(window))

    def find(self, window, role, name):
        return next((child for child_role, child_name, child in self.items(window)
                     if child.getRole() == role and child_name == name), None)

    def press(self, control, action_name):
        action = control.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check(action_name in names, f"{control.name} offers {names}, not {action_name}")
        action.doAction(names.index(action_name))


def check_log_in_screen(reader, window):
    atspi = reader.atspi
    account = reader.wait_for(lambda: reader.find(window, atspi.ROLE_TEXT, "账号"), SCREEN_SECONDS,
                              lambda: "no account entry:\n" + reader.dump(window))
    print("log-in screen:\n" + reader.dump(window))
    password = reader.find(window, atspi.ROLE_PASSWORD_TEXT, "密码")
    enter = reader.find(window, atspi.ROLE_PUSH_BUTTON, "踏 入 江 湖")
    check(password and enter, "no password entry or log-in button")
    order = [child for _, _, child in reader.items(window)]
    check(order.index(account) < order.index(password) < order.index(enter),
          "account, password and the log-in button are not in reading order")
    frame = window.queryComponent().getExtents(atspi.DESKTOP_COORDS)
    for control in (account, password, enter):
        states = control.getState()
        check(states.contains(atspi.STATE_SHOWING) and states.contains(atspi.STATE_FOCUSABLE),
              f"{control.name} is not shown or not focusable")
        box = control.queryComponent().getExtents(atspi.DESKTOP_COORDS)
        check(box.width > 0 and frame.x <= box.x and box.x + box.width <= frame.x + frame.width
              and frame.y <= box.y and box.y + box.height <= frame.y + frame.height,
              f"{control.name} lies at {box}, outside the window at {frame}")
    # Typed as a reader types, read back as it reads; a password only as the asterisks shown.
    account.queryEditableText().setTextContents("hero01")
    password.queryEditableText().insertText(0, "secret1", 7)
    reader.wait_for(lambda: account.queryText().getText(0, -1) == "hero01", 5,
                    lambda: f"the account entry reads {account.queryText().getText(0, -1)!r}")
    check(password.queryText().getText(0, -1) == "*******",
          f"the password entry reads {password.queryText().getText(0, -1)!r}")

    # Pressing "注册账号" through its action opens the registration form, whose first control
    # takes the focus: the reader is told.
    before = {name for _, name, _ in reader.items(window)}
    reader.focused.clear()
    reader.press(reader.find(window, atspi.ROLE_PUSH_BUTTON, "注册账号"), "Press")
    reader.wait_for(lambda: reader.find(window, atspi.ROLE_PUSH_BUTTON, "立 即 注 册")
                    and reader.find(window, atspi.ROLE_PASSWORD_TEXT, "确认"), SCREEN_SECONDS,
                    lambda: "no registration form:\n" + reader.dump(window))
    reader.wait_for(lambda: any(name not in before for _, name in reader.focused), 5,
                    lambda: f"no focus event inside the form; focus events: {reader.focused}")
    print("registration form opened; focus went to", reader.focused[-1])


def check_play_scene(reader, window):
    atspi = reader.atspi
    bag = reader.wait_for(lambda: reader.find(window, atspi.ROLE_PAGE_TAB, "背包"), SCREEN_SECONDS,
                          lambda: "no 背包 tab:\n" + reader.dump(window))
    print("play scene:\n" + reader.dump(window))
    world = reader.find(window, atspi.ROLE_PAGE_TAB, "江湖")
    check(world and world.getState().contains(atspi.STATE_CHECKED), "江湖 is not the open tab")
    check(not bag.getState().contains(atspi.STATE_CHECKED), "背包 is open from the start")
    reader.checked.clear()
    reader.press(bag, "Toggle")
    reader.wait_for(lambda: bag.getState().contains(atspi.STATE_CHECKED)
                    and not world.getState().contains(atspi.STATE_CHECKED), 5,
                    lambda: "pressing 背包 did not open it:\n" + reader.dump(window))
    # A reader is told, not left to ask again: both tabs say they changed.
    reader.wait_for(lambda: ("背包", True) in reader.checked and ("江湖", False) in reader.checked,
                    5, lambda: f"no checked-state events for the tabs; events: {reader.checked}")
    print("背包 pressed through its action: it is the open tab now; events:", reader.checked)


def run(bin_dir, scratch):
    processes = Processes()
    try:
        runtime = scratch / "runtime"
        runtime.mkdir(mode=0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
        for name in ("AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
            env.pop(name, None)
        try:
            env["DISPLAY"] = start_x(processes, env)
            start_buses(processes, env)
        except Skip as reason:
            print(f"SKIP: {reason}: the tree cannot be read from outside here")
            return SKIP
        # pyatspi finds the buses through these when it is first imported.
        os.environ.update({name: env[name] for name in
                           ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        game_port = start_world(processes, env, bin_dir, scratch / "world")
        reader = Reader()

        log_in = start_client(processes, env, bin_dir, scratch / "client-log-in", [])
        window = reader.wait_for(lambda: reader.window_of(log_in), SCREEN_SECONDS,
                                 lambda: f"no window {WINDOW_TITLE!r} of the client on the desktop")
        check_log_in_screen(reader, window)
        processes.stop(log_in)

        play = start_client(processes, env, bin_dir, scratch / "client-play",
                            ["--connect", f"127.0.0.1:{game_port}"])
        window = reader.wait_for(lambda: reader.window_of(play), SCREEN_SECONDS,
                                 lambda: f"no window {WINDOW_TITLE!r} of the client on the desktop")
        check_play_scene(reader, window)
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        processes.stop_all()


def main():
    bin_dir = pathlib.Path(sys.argv[1])

    def out_of_time(*_):
        raise Failure(f"the run took more than {RUN_SECONDS} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(RUN_SECONDS)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as scratch:
        status = run(bin_dir, pathlib.Path(scratch))
    signal.alarm(0)
    print(f"{time.monotonic() - started:.1f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
