#!/usr/bin/env python3
"""Stand-in for the maker's firmware server, for tests.

Serves files from --root on 127.0.0.1 (the catalogue "firmware.xml" and the .bin
images) and can be told to fail in the ways a real server does. Prints "PORT <n>"
once it listens. The mode can be changed while it runs with GET /__mode/<mode>;
GET /__mode/<mode>?only=<end> applies the mode only to paths ending in <end> (say ".bin",
to fail the download but not the catalogue). GET /__log lists the paths asked for so far,
one a line.

Modes:
  normal    serve the files (404 for a missing one)
  404       404 for every request
  500       500 for every request
  not-xml   200 with a body that is not XML
  short     200 with a body shorter than its Content-Length, then close
  stall     status and headers, then nothing
  slow      the file, a few bytes a second (a download that takes minutes)
  redirect  302 to the same path under /followed/ on another host name (localhost)
  silent    accept the connection and never answer
"""

import argparse
import http.server
import os
import sys
import threading
import time
import urllib.parse

MODES = {"normal", "404", "500", "not-xml", "short", "stall", "silent", "slow", "redirect"}


class State:
    mode = "normal"
    only = ""        # when set, the mode applies only to paths ending in this text
    root = "."
    log = []
    lock = threading.Lock()


def forever():
    while True:
        time.sleep(3600)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle(self):
        if State.mode == "silent" and not State.only:
            forever()
        super().handle()

    def send_body(self, status, body, content_type="application/octet-stream", length=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        parts = urllib.parse.urlparse(self.path)
        path = urllib.parse.unquote(parts.path)

        if path.startswith("/__mode/"):
            mode = path[len("/__mode/"):]
            if mode in MODES:
                State.mode = mode
                State.only = urllib.parse.parse_qs(parts.query).get("only", [""])[0]
                self.send_body(200, b"ok", "text/plain")
            else:
                self.send_body(400, b"unknown mode", "text/plain")
            return

        if path == "/__log":
            with State.lock:
                text = "\n".join(State.log)
            self.send_body(200, text.encode("utf-8"), "text/plain")
            return

        with State.lock:
            State.log.append(path)

        mode = State.mode

        if State.only and not path.endswith(State.only):
            mode = "normal"

        if mode == "silent":
            forever()
        elif mode == "404":
            self.send_body(404, b"<html><body>Not Found</body></html>", "text/html")
        elif mode == "500":
            self.send_body(500, b"<html><body>Internal Server Error</body></html>", "text/html")
        elif mode == "redirect":
            self.send_response(302)
            self.send_header("Location", "http://localhost:%d/followed%s" % (self.server.server_address[1], path))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif mode == "not-xml":
            self.send_body(200, b"this is not the catalogue", "text/plain")
        elif mode == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "4096")
            self.end_headers()
            self.wfile.flush()
            forever()
        else:
            local = os.path.realpath(os.path.join(State.root, path.lstrip("/")))
            root = os.path.realpath(State.root)

            if not local.startswith(root + os.sep) or not os.path.isfile(local):
                self.send_body(404, b"<html><body>Not Found</body></html>", "text/html")
                return

            with open(local, "rb") as f:
                body = f.read()

            if mode == "short":
                self.send_body(200, body[: len(body) // 2], length=len(body))
                self.close_connection = True
            elif mode == "slow":
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                for start in range(0, len(body), 16):
                    self.wfile.write(body[start:start + 16])
                    self.wfile.flush()
                    time.sleep(0.5)
            else:
                kind = "text/xml" if local.endswith(".xml") else "application/octet-stream"
                self.send_body(200, body, kind)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--mode", default="normal", choices=sorted(MODES))
    args = parser.parse_args()

    State.root = args.root
    State.mode = args.mode

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
