#!/usr/bin/env python3
"""Starts firmware server stand-ins (firmware_server.py) for test programs that cannot start
this machine's Python themselves: the Windows build's tests under Wine. Prints "PORT <n>",
then serves on 127.0.0.1: a client sends one line, "<root folder>\t<mode>\n" (the folder as
this machine names it), and gets back the stand-in's own first line, "PORT <n>"; the stand-in
runs until the client closes the connection. Ends when its standard input closes."""

import os
import signal
import socket
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNING = set()
LOCK = threading.Lock()


def serve(connection):
    server = None
    try:
        request = b""
        while not request.endswith(b"\n"):
            part = connection.recv(4096)
            if not part:
                return
            request += part
        root, mode = request.decode("utf-8").rstrip("\n").split("\t")
        server = subprocess.Popen([sys.executable, os.path.join(HERE, "firmware_server.py"), "--root", root, "--mode", mode],
                                  stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        with LOCK:
            RUNNING.add(server)
        connection.sendall(server.stdout.readline())
        while connection.recv(4096):
            pass
    except (OSError, ValueError):
        pass
    finally:
        if server is not None:
            with LOCK:
                RUNNING.discard(server)
            server.kill()
            server.wait()
        connection.close()


def end_all(*_):
    """No stand-in outlives the launcher, however it is ended."""
    with LOCK:
        for server in RUNNING:
            server.kill()
    os._exit(0)


def main():
    signal.signal(signal.SIGTERM, end_all)
    signal.signal(signal.SIGHUP, end_all)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()
    end_all()


if __name__ == "__main__":
    main()
