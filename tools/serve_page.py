"""Serves the web edition's page (build-web/) on 127.0.0.1 only.

    serve_page.py FOLDER PORT

prints the page's address and serves until stopped. Every answer carries
the page's Content-Security-Policy as a header, the policy of the page's
<meta> tag with frame-ancestors 'none' added (which only a header can
set), so that no other site can show the page in a frame. The browser test
starts the same server on a free port through page_server().
"""

import functools
import html.parser
import http.server
import os
import sys
import threading


class _PolicyOfPage(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.policy = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta" and (attrs.get("http-equiv") or "").lower() == "content-security-policy":
            self.policy = attrs.get("content")


def page_policy(folder):
    """The Content-Security-Policy header for the page in FOLDER: its
    <meta> tag's policy with frame-ancestors 'none'; raises ValueError when
    the page has none."""
    reader = _PolicyOfPage()
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        reader.feed(f.read())
    if not reader.policy:
        raise ValueError(f"{folder}/index.html has no Content-Security-Policy")
    return reader.policy.rstrip("; ") + "; frame-ancestors 'none'"


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly is compiled while it loads only when served as such.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".svg": "image/svg+xml",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        # A rebuilt page is taken at the next reload.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Content-Security-Policy", self.server.policy)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Referrer-Policy", "no-referrer")
        super().end_headers()

    def handle_one_request(self):
        # A server told to be unreachable (the browser test's network cut)
        # closes every connection unanswered.
        if self.server.unreachable:
            self.close_connection = True
            return
        self.server.requests += 1
        try:
            super().handle_one_request()
        except ConnectionError:
            # The browser went away before the answer was sent (a page
            # reloaded while it loaded): nothing to answer.
            self.close_connection = True

    def log_message(self, format, *args):
        if self.server.quiet:
            return
        super().log_message(format, *args)


def make_server(folder, port=0, quiet=False):
    """A server of FOLDER on 127.0.0.1 (any free port when PORT is 0), not
    yet answering; raises OSError when the port cannot be had."""
    policy = page_policy(folder)
    handler = functools.partial(PageHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.policy = policy
    server.unreachable = False
    server.requests = 0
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
    except ValueError as error:
        print(f"serve_page: {error}", file=sys.stderr)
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
