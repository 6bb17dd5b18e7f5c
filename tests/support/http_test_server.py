#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 for the download tests.

Arguments: the request log, the folder served under /ocr/ and, for HTTPS,
a PEM file holding the server's certificate and key. Prints its port
on the first line of standard output, then serves until standard input
closes (the test's end) or 120 seconds pass. Paths:
  /ocr/NAME      the folder's file NAME (404 when missing), honouring Range; when
                 NAME.cut holds a number K, the first full answer stops after K bytes
  /file/N        N bytes of a fixed pattern, 200 with Content-Length; honours Range with 206
  /nolength/N    N bytes, 200 without Content-Length (the connection closes)
  /cut/N/K       like /file/N, but the first full request stops after K bytes
  /norange/N     N bytes, always 200 with the whole body, whatever the Range
  /status/C      an empty answer with status C
Every request line and its Range and User-Agent headers go to the log file
named by the second argument, one line each.
"""
import http.server
import os
import ssl
import sys
import threading


def pattern(n):
    block = bytes((i * 7 + i // 251) % 256 for i in range(65536))
    return (block * (n // len(block) + 1))[:n]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    cut_done = set()

    def log_message(self, *args):
        pass

    def note(self):
        with open(sys.argv[1], "a") as log:
            log.write("%s range=%s agent=%s\n" % (self.path, self.headers.get("Range"), self.headers.get("User-Agent")))

    def send_body(self, body, status=200, length=True, start=0, total=None):
        self.send_response(status)
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, start + len(body) - 1, total))
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        return body

    def do_GET(self):
        self.note()
        parts = self.path.strip("/").split("/")
        kind = parts[0]
        rng = self.headers.get("Range")
        start = int(rng[len("bytes="):].split("-")[0]) if rng else 0
        if kind == "status":
            self.send_response(int(parts[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if kind == "ocr":
            path = os.path.join(sys.argv[2], parts[1])
            if not os.path.isfile(path):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(path, "rb") as f:
                body = f.read()
            n = len(body)
            if os.path.isfile(path + ".cut"):
                with open(path + ".cut") as f:
                    parts = ["cut", str(n), f.read().strip()]
                kind = "cut"
        else:
            n = int(parts[1])
            body = pattern(n)
        if kind == "nolength":
            self.wfile.write(self.send_body(body, length=False))
            self.close_connection = True
            return
        if kind == "norange" or start == 0:
            out = self.send_body(body)
            if kind == "cut" and self.path not in Handler.cut_done:
                Handler.cut_done.add(self.path)
                self.wfile.write(out[: int(parts[2])])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(out)
            return
        self.wfile.write(self.send_body(body[start:], status=206, start=start, total=n))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up on a cut body is part of the script


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 3 and sys.argv[3]:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    timer = threading.Timer(120, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    sys.stdin.read()
    os._exit(0)


main()
