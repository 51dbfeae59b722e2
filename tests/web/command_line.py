"""velabrin-convert, the reference every output of the page is held to."""

import os
import re
import subprocess


class CommandFailed(Exception):
    pass


class CommandLine:
    def __init__(self, program, work_folder):
        self.program = os.path.abspath(program)
        self.name = os.path.basename(self.program)
        self.work = work_folder
        # build/bin/velabrin-convert -> the project root, for tests/data.
        self.root = os.path.dirname(os.path.dirname(os.path.dirname(self.program)))
        self._cache = {}
        self._count = 0

    def _call(self, arguments, stdin=None):
        key = (tuple(arguments), stdin)
        if key not in self._cache:
            given = open(stdin, "rb") if stdin else None
            try:
                done = subprocess.run([self.program, *arguments], capture_output=True,
                                      timeout=60, cwd=self.work, stdin=given)
            finally:
                if given:
                    given.close()
            self._cache[key] = done
        return self._cache[key]

    def run(self, arguments):
        """stdout of a run that must succeed."""
        done = self._call(arguments)
        if done.returncode != 0:
            raise CommandFailed("%s %s -> exit %d: %s" % (
                self.name, " ".join(arguments), done.returncode,
                done.stderr.decode(errors="replace")))
        return done.stdout

    def fails(self, arguments):
        """Whether a run refuses what it was given."""
        return self._call(arguments).returncode != 0

    def output_file(self, arguments, suffix=".bmp"):
        """Bytes a run writes with -o, for --decode and --prepare."""
        self._count += 1
        out = os.path.join(self.work, "saida_%d%s" % (self._count, suffix))
        self.run([*arguments[:-1], "-o", out, arguments[-1]])
        with open(out, "rb") as written:
            return written.read()

    def failure(self, arguments, path, stdin=None):
        """(line or None, reason) of a run that must fail on path (the standard input's name
        when it reads the file stdin)."""
        done = self._call(arguments, stdin)
        message = done.stderr.decode()
        if done.returncode != 1:
            raise CommandFailed("%s %s was expected to fail with exit 1, got %d: %r" % (
                self.name, " ".join(arguments), done.returncode, message))
        prefix = "%s: %s" % (self.name, path)
        first = message.splitlines()[0] if message else ""
        found = re.fullmatch(re.escape(prefix) + r"(?::(\d+))?: (.*)", first)
        if not found:
            raise CommandFailed("unexpected message from %s: %r" % (self.name, message))
        return (int(found.group(1)) if found.group(1) else None), found.group(2)

    def usage_error(self, arguments, about):
        """The reason of a usage error (exit 2) whose message starts 'NAME: about: '."""
        done = self._call(arguments)
        message = done.stderr.decode()
        if done.returncode != 2:
            raise CommandFailed("%s %s was expected to exit 2, got %d: %r" % (
                self.name, " ".join(arguments), done.returncode, message))
        prefix = "%s: %s: " % (self.name, about)
        first = message.splitlines()[0]
        if not first.startswith(prefix):
            raise CommandFailed("unexpected message from %s: %r" % (self.name, message))
        return first[len(prefix):]
