#!/usr/bin/env python3
"""The flood: the same 20 MB of game traffic through this client and through a terminal client.

    bench/flood/flood.py [--build DIR] [--only client|tintin] [--idle SECONDS] [--pace SECONDS]

Generates the stream (bench/flood/stream.py, seeded), serves it on a loopback port as fast as
the reader takes it, and times, from start to the last line shown:
- this client's real frame loop painting at 1080 x 1920 offscreen (bench_flood_client);
- when the Debian package tintin++ is installed, `tt++` in a pseudo-terminal reading the same
  stream from the same kind of server, exiting when the server closes.
Prints both wall times and their ratio, and the client's frame figures. --idle measures the
connected client with nothing arriving (CPU share and wake-ups per second); --pace measures its
frame rate under a steady load that fits the frame budget.
"""
import argparse
import fcntl
import json
import os
import pathlib
import pty
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import stream  # noqa: E402


class Server:
    """One loopback connection: `feed(conn)` writes to it, then the server closes it."""

    def __init__(self, feed):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.feed = feed
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        conn, _ = self.sock.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # What the client sends is read as it comes: a socket closed with unread input resets
        # the connection, and the client would lose what it had not read yet.
        closed = threading.Event()

        def drain():
            try:
                while conn.recv(1 << 16):
                    pass
            except OSError:
                pass
            closed.set()
        threading.Thread(target=drain, daemon=True).start()
        try:
            self.feed(conn)
            # End of stream; the connection stays until the client closes it.
            conn.shutdown(socket.SHUT_WR)
            closed.wait(900)
        except OSError:
            pass
        finally:
            conn.close()
            self.sock.close()


def client_binary(build):
    path = pathlib.Path(build) / "bin" / "bench_flood_client"
    if not path.exists():
        sys.exit(f"flood: {path} is missing; build the benchmarks first")
    return str(path)


def run_client(build, port, args, timeout):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([client_binary(build), "--connect", f"127.0.0.1:{port}", *args],
                         env=env, capture_output=True, text=True, timeout=timeout)
    for line in reversed(out.stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    sys.exit(f"flood: the client printed no result (exit {out.returncode}): {out.stderr[-2000:]}")


def flood_client(build, data):
    server = Server(lambda conn: conn.sendall(data))
    start = time.monotonic()
    result = run_client(build, server.port, ["--until", stream.END_MARK], 900)
    result["wall_seconds"] = time.monotonic() - start
    return result


def tintin():
    for candidate in ("tt++", "/usr/games/tt++"):
        found = shutil.which(candidate)
        if found:
            return found
    return None


def flood_tintin(binary, data):
    """tt++ on a pseudo-terminal (as a player runs it), ending when the server closes."""
    server = Server(lambda conn: conn.sendall(data))
    master, slave = pty.openpty()
    # A phone-sized terminal would be unfair to it; a common desktop one.
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 0, 0))
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, TERM="xterm-256color")
        commands = f"#event {{SESSION DISCONNECTED}} {{#end}};#session flood 127.0.0.1 {server.port}"
        start = time.monotonic()
        process = subprocess.Popen([binary, "-G", "-e", commands], stdin=slave, stdout=slave,
                                   stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        # The terminal's side: everything tt++ draws is read (and dropped) as it comes.
        while True:
            ready, _, _ = select.select([master], [], [], 0.5)
            if ready:
                try:
                    if not os.read(master, 1 << 16):
                        break
                except OSError:
                    break
            elif process.poll() is not None:
                break
            if time.monotonic() - start > 900:
                process.kill()
                break
        process.wait()
        elapsed = time.monotonic() - start
        os.close(master)
        return elapsed


def idle(build, seconds):
    def feed(conn):
        conn.sendall(("\x1b[1;37m客店\x1b[2;37;0m - 这是一家小客店。\r\n").encode())
        time.sleep(seconds + 30)
    server = Server(feed)
    return run_client(build, server.port, ["--idle", str(seconds)], seconds + 60)


def pace(build, seconds):
    def feed(conn):
        # 2 KB of coloured text every 20 ms: a busy fight, well within a frame's budget.
        line = ("\x1b[1;31m张三\x1b[2;37;0m使出一招「\x1b[1;33m太极拳\x1b[2;37;0m」，击中了李四！"
                "\r\n").encode()
        chunk = line * (2048 // len(line))
        end = time.monotonic() + seconds + 10
        while time.monotonic() < end:
            conn.sendall(chunk)
            time.sleep(0.02)
    server = Server(feed)
    return run_client(build, server.port, ["--pace", str(seconds)], seconds + 60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("BUILD_DIR", "build"))
    parser.add_argument("--only", choices=["client", "tintin"])
    parser.add_argument("--idle", type=float, help="measure the idle client for SECONDS")
    parser.add_argument("--pace", type=float, help="measure frame pacing for SECONDS")
    options = parser.parse_args()

    if options.idle:
        r = idle(options.build, options.idle)
        print(f"idle, connected, {r['idle_seconds']:.1f} s: {r['cpu_percent']:.2f} % of a core, "
              f"{r['wakeups_per_s']:.2f} wake-ups/s, {int(r['frames'])} frames, "
              f"{int(r['repaints'])} repaints, {int(r['layer_repairs'])} layer-cache repairs")
        return
    if options.pace:
        r = pace(options.build, options.pace)
        print(f"pacing under load, {options.pace:.0f} s: {r['fps_mean']:.2f} fps mean, "
              f"{r['fps_min']}..{r['fps_max']} per whole second, worst frame "
              f"{r['worst_ms']:.2f} ms, p99 {r['p99_ms']:.2f} ms")
        return

    data = b"".join(stream.lines())
    count = data.count(b"\n")
    print(f"stream: {len(data)} bytes, {count} lines")
    client = None
    terminal = None
    if options.only != "tintin":
        client = flood_client(options.build, data)
        print(f"mudclient: {client['wall_seconds']:.2f} s wall ({client['seconds']:.2f} s to the "
              f"last line shown), {int(client['frames'])} frames, worst {client['worst_ms']:.2f} "
              f"ms, p99 {client['p99_ms']:.2f} ms, {int(client['frames_over_16ms'])} over 16 ms")
    if options.only != "client":
        binary = tintin()
        if binary:
            terminal = flood_tintin(binary, data)
            print(f"tintin++: {terminal:.2f} s wall")
        else:
            print("tintin++: not installed (apt-get install tintin++), no ratio")
    if client and terminal:
        print(f"ratio: {client['wall_seconds'] / terminal:.2f}x the terminal client's wall time")


if __name__ == "__main__":
    main()
