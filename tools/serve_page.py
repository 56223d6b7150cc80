"""Serves the web edition's page (build-web/) on 127.0.0.1 only.

    serve_page.py FOLDER PORT

prints the page's address and serves until stopped. The browser test
starts the same server on a free port through page_server().
"""

import functools
import http.server
import sys
import threading


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly is compiled while it loads only when served as such.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        # A rebuilt page is taken at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.quiet:
            return
        super().log_message(format, *args)


def make_server(folder, port=0, quiet=False):
    """A server of FOLDER on 127.0.0.1 (any free port when PORT is 0), not
    yet answering; raises OSError when the port cannot be had."""
    handler = functools.partial(PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.quiet = quiet
    server.daemon_threads = True
    return server


def page_server(folder, port=0, quiet=False):
    """A server of FOLDER as make_server() gives it, answering in a thread
    of its own; stop it with shutdown()."""
    server = make_server(folder, port, quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main(argv):
    if len(argv) != 3:
        print("usage: serve_page.py FOLDER PORT", file=sys.stderr)
        return 2
    folder, port = argv[1], int(argv[2])
    try:
        server = make_server(folder, port)
    except OSError as error:
        print(f"serve_page: cannot serve on 127.0.0.1:{port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"MORVA: http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
