#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 as `python3 -m http.server` does, and under
/x/NAME/ the servers that misbehave as some on the web do (NAME as in
soak_web.cpp): "silent" takes the request and never answers, "reset" resets
the connection, and "endless-body" and the pages that stop their own load
send their file, then a byte a second for as long as the client stays (a
frame of theirs is sent whole). The folder is the first argument, the test's
process the second: the server ends with it, however it ends. The first line
printed names the port."""

import ctypes
import functools
import http.server
import os
import signal
import socket
import struct
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        behaviour = {
            "silent": self.never_answer,
            "reset": self.reset,
            "endless-body": self.file_then_drip,
            "stop-by-timer": self.file_then_drip,
            "stop-while-parsing": self.file_then_drip,
            "stop-from-frame": self.file_then_drip,
        }.get(self.misbehaviour())
        if self.path.endswith("-frame.html"):
            behaviour = None
        if behaviour:
            behaviour()
        else:
            super().do_GET()

    def misbehaviour(self):
        parts = self.path.split("/")
        return parts[2] if len(parts) > 2 and parts[1] == "x" else ""

    def never_answer(self):
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass
        self.close_connection = True

    def reset(self):
        # Closing with a zero linger sends a reset, not the orderly end.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def file_then_drip(self):
        with open(self.translate_path(self.path), "rb") as page:
            start = page.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.end_headers()
        try:
            self.wfile.write(start)
            while True:
                time.sleep(1)
                self.wfile.write(b" ")
        except OSError:
            pass
        self.close_connection = True

    def log_message(self, *arguments):
        pass


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = 128


PR_SET_PDEATHSIG = 1


def end_with(parent):
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    # Gone before the kernel was told: nobody would end this server.
    if os.getppid() != parent:
        sys.exit(1)


def main():
    end_with(int(sys.argv[2]))
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = Server(("127.0.0.1", 0), handler)
    print(f"Serving HTTP on 127.0.0.1 port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
