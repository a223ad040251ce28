"""The update tests' peers: an HTTP or an FTP server on 127.0.0.1 serving a
folder, on a port the system chooses, printed as "PORT n" once it listens.
The FTP password comes on standard input, never on the command line."""
import functools
import http.server
import logging
import sys


def main():
    mode, root = sys.argv[1], sys.argv[2]
    if mode == "http":
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=root))
        print("PORT", server.server_address[1], flush=True)
        server.serve_forever()
    else:
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer

        logging.basicConfig(level=logging.ERROR)
        password = sys.stdin.readline().strip()
        authorizer = DummyAuthorizer()
        authorizer.add_user(sys.argv[3], password, root, perm="elr")
        handler = FTPHandler
        handler.authorizer = authorizer
        handler.auth_failed_timeout = 0.1
        server = FTPServer(("127.0.0.1", 0), handler)
        print("PORT", server.address[1], flush=True)
        server.serve_forever()


main()
