"""A running watch of the converter: its standard output lines arrive on a queue, its standard
error is kept, and it has started once it says what it watches."""

import queue
import subprocess
import threading


class WatchProcess:
    def __init__(self, test, command, env=None, start_timeout=60, may_end_at_start=False):
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        test.addCleanup(self.end)
        self.lines = queue.Queue()
        self.errors = []
        self.ready = threading.Event()
        self.pumps = [threading.Thread(target=self._pump, args=(self.process.stdout, self.lines.put), daemon=True),
                      threading.Thread(target=self._pump, args=(self.process.stderr, self._error), daemon=True)]
        for pump in self.pumps:
            pump.start()
        started = self.ready.wait(start_timeout) or (may_end_at_start and self.process.poll() is not None)
        test.assertTrue(started, f"the watch did not start: {self.errors}")

    @staticmethod
    def _pump(stream, put):
        # Paths as UTF-8 bytes; Windows' line ends too.
        for line in stream:
            put(line.decode("utf-8").rstrip("\r\n"))

    def _error(self, line):
        self.errors.append(line)
        if " watching " in line:
            self.ready.set()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for pump in self.pumps:
            pump.join(30)
        self.process.stdout.close()
        self.process.stderr.close()
