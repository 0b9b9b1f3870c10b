#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives Pruvel with the keyboard alone under the Orca screen reader and checks, in Orca's
debug log, what Orca would have said. Runs inside its own X display and session bus (see
run-orca-test.sh); every wait is for a line of the log, bounded in time."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

PRUVEL, SAMPLE_DIR, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
LOG = os.path.join(WORK, "orca-debug.out")
SPOKEN = os.path.join(WORK, "spoken.txt")
WAIT = float(os.environ.get("PRUVEL_ORCA_WAIT", "20"))

failures = []
processes = []


class Speech:
    """What Orca said, read from its debug log as it grows."""

    def __init__(self):
        self.offset = 0
        self.pending = None
        self.lines = []
        self.mark = 0

    def read(self):
        try:
            with open(LOG, encoding="utf-8", errors="replace") as log:
                log.seek(self.offset)
                chunk = log.read()
                # Only whole lines; the rest is read next time.
                end = chunk.rfind("\n") + 1
                self.offset += len(chunk[:end].encode("utf-8", errors="replace"))
                for line in chunk[:end].splitlines():
                    self.parse(line)
        except FileNotFoundError:
            pass

    def parse(self, line):
        # An utterance may hold line breaks: it ends at the quote before the voice's settings.
        if self.pending is None:
            start = line.find("SPEECH OUTPUT: '")
            if start < 0:
                return
            self.pending = ""
            line = line[start + len("SPEECH OUTPUT: '"):]
        else:
            self.pending += "\n"
        found = re.match(r"(.*)'(?: voice=\S+)?\s*(\{.*\})?\s*$", line)
        if not found:
            self.pending += line
            return
        said = self.pending + found.group(1)
        self.pending = None
        self.lines.append(said)
        with open(SPOKEN, "a", encoding="utf-8") as out:
            out.write(said + "\n")

    def since_mark(self):
        return self.lines[self.mark:]

    def next_step(self):
        self.read()
        self.mark = len(self.lines)

    def settle(self, quiet=1.0, timeout=WAIT):
        """Waits until Orca has said something since the step began and then nothing for
        `quiet` seconds."""
        deadline = time.monotonic() + timeout
        heard, last = len(self.lines), time.monotonic()
        while time.monotonic() < deadline:
            self.read()
            if len(self.lines) != heard:
                heard, last = len(self.lines), time.monotonic()
            elif self.since_mark() and time.monotonic() - last >= quiet:
                return
            time.sleep(0.1)

    def wait(self, pattern, what, timeout=WAIT, required=True):
        """Waits until Orca has said something matching `pattern` since the step began."""
        regex = re.compile(pattern, re.S)
        deadline = time.monotonic() + timeout
        while True:
            self.read()
            for said in self.since_mark():
                if regex.search(said):
                    return said
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
        if required:
            failures.append("%s: nothing matching %r was said; said since the step began: %r"
                            % (what, pattern, self.since_mark()))
            print("FAIL: " + failures[-1], flush=True)
        return None


def start(args, **kwargs):
    process = subprocess.Popen(args, start_new_session=True, **kwargs)
    processes.append(process)
    return process


def stop_all():
    # Orca's speech server leaves Orca's process group; its pid file says where it went.
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    pid_file = os.path.join(runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")
    try:
        with open(pid_file) as f:
            os.kill(int(f.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    for process in reversed(processes):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    for process in processes:
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)


def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
        time.sleep(0.15)


def type_text(text):
    # xdotool types a character beyond ASCII on a key it maps for the moment and maps back
    # at its end; each gets a run of its own and a moment for the program to see the mapping.
    for run in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", text):
        subprocess.run(["xdotool", "type", "--delay", "40", run], check=True)
        if ord(run[0]) > 127:
            time.sleep(0.2)


speech = Speech()


def type_answer(text, pattern, what):
    """Types an answer as a pupil would and waits for Orca to say `pattern`. Orca has said all
    it had to before the last key, so that what that key makes happen reaches a calm queue
    (Orca drops events in a flood). On a busy machine a key may still go astray: the box is
    then typed again, a bounded number of times."""
    for attempt in range(3):
        if attempt:
            keys("ctrl+a")
        type_text(text[:-1])
        speech.next_step()
        speech.settle(quiet=1.0, timeout=5)
        speech.next_step()
        type_text(text[-1])
        if speech.wait(pattern, what, required=attempt == 2):
            return


def step(title):
    print("step: " + title, flush=True)
    speech.next_step()


def press_until(key, pattern, what, tries=30):
    """Presses `key` until Orca names what matches `pattern` (the focus got there)."""
    for _ in range(tries):
        speech.next_step()
        keys(key)
        # Orca may lag behind the keys: the next key waits until it has said where this one
        # went and has fallen silent.
        speech.settle()
        if any(re.search(pattern, said) for said in speech.since_mark()):
            return True
    failures.append("%s: %s never reached %r" % (what, key, pattern))
    print("FAIL: " + failures[-1], flush=True)
    return False


def activate(key, pattern, what, said, said_what):
    """Moves the focus with `key` to the button Orca names as `pattern`, presses it, and waits
    for Orca to say what matches `said`."""
    press_until(key, pattern, what)
    keys("space")
    return speech.wait(said, said_what)


def main():
    exercise_dir = os.path.join(WORK, "exercici")
    shutil.rmtree(exercise_dir, ignore_errors=True)
    shutil.copytree(SAMPLE_DIR, exercise_dir)
    exercise = os.path.join(exercise_dir, "escola.pvl")
    with open(exercise, encoding="cp1252", newline="") as f:
        lines = f.read().split("\r\n")
    sentences = [s for s in lines[1:11] if s]

    # Orca's settings: every key and character typed is not echoed, so that the log holds
    # what the program says and Orca keeps up on a busy machine.
    prefs = os.path.join(WORK, "orca-prefs")
    os.makedirs(prefs, exist_ok=True)
    profile = ["Default", "default"]
    with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
        json.dump({"general": {"enableKeyEcho": False, "enableEchoByCharacter": False,
                               "enableEchoByWord": False, "enableEchoBySentence": False,
                               "activeProfile": profile, "startingProfile": profile},
                   "profiles": {"default": {"profile": profile, "pronunciations": {},
                                            "keybindings": {}}},
                   "pronunciations": {}, "keybindings": {}}, f)
    # Orca runs this file of the settings' folder at start: its debug log is written a line at
    # a time, not when a buffer fills, so that each wait sees what was said by then.
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
        f.write("import orca.debug\n"
                "if orca.debug.debugFile:\n"
                "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
    # The speech server that Orca starts speaks to no sound server at all, not even the one
    # the program records with (a test after this one would hear it).
    quiet = dict(os.environ, PULSE_SERVER="unix:" + os.path.join(WORK, "no-sound-server"))
    orca = start(["orca", "--replace", "-u", os.path.join(WORK, "orca-prefs"),
                  "--debug-file", LOG], env=quiet, stdout=subprocess.DEVNULL,
                 stderr=subprocess.STDOUT)
    # Orca is listening once it has loaded its settings and its scripts.
    step("Orca starts")
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if os.path.exists(LOG) and "ORCA: Starting registry" in open(LOG, errors="replace").read():
            break
        if orca.poll() is not None:
            failures.append("Orca ended at once (exit %s)" % orca.returncode)
            return
        time.sleep(0.2)

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1")
    step("the window opens")
    pruvel = start([PRUVEL], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    # With no window manager, the window gets the keyboard from xdotool.
    deadline = time.monotonic() + WAIT
    window = ""
    while not window and time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pruvel.pid)],
                               capture_output=True, text=True, check=False)
        window = found.stdout.split()[0] if found.stdout.split() else ""
        time.sleep(0.2)
    if not window:
        failures.append("the window never showed")
        return
    subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=WAIT, check=False)
    speech.wait(r"Frase 1", "the focus starts in the first box")

    step("the red arrow, reached with Tab")
    if press_until("Tab", r"Comença un pruvel", "the red arrow"):
        keys("space")
        speech.wait(r"Obre", "the file dialog")
        type_text(exercise)
        speech.next_step()
        keys("Return")
        # With no window manager the window gets the keyboard back from xdotool.
        time.sleep(0.5)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=WAIT, check=False)
        speech.wait(r"Frase 1", "the focus in the first box of the sample")

    step("F5 and a word check")
    keys("F5")
    type_text(sentences[0].replace("a peu", "a peus"))
    speech.settle()
    speech.next_step()
    keys("Return")
    speech.wait(r"^notification \d+ paraul(a|es) per revisar", "a word check")
    speech.settle()

    step("the marked word, found word by word")
    # Ctrl+Left moves the caret without changing the text, so the marks stay; Orca says a word
    # it reaches is misspelled when the box gives it the spelling attribute. From the end,
    # the first step may land on the full stop.
    for attempt in range(2):
        speech.next_step()
        keys("ctrl+Left")
        if speech.wait(r"^misspelled$", "the marked word, said to be misspelled",
                       timeout=WAIT if attempt else 5, required=bool(attempt)):
            break

    step("a lock")
    keys("ctrl+a")
    type_answer(sentences[0], r"^notification Frase 1: correcta\. Ara, la frase 2", "box 1 locks")
    speech.wait(r"^Frase 2 text", "the focus goes on to box 2")
    speech.wait(r"^Escriu la frase 2 que has escoltat\. F5 .*, F6 .* F2\b", "box 2's keys")

    for n, sentence in enumerate(sentences[1:], start=2):
        step("sentence %d" % n)
        type_answer(sentence, r"^notification Frase %d: correcta" % n, "box %d locks" % n)

    print("step: the end", flush=True)  # what the last lock brings, heard since it
    speech.wait(r"^notification La teva nota es: \d+\. \w+", "the grade and the feedback")
    speech.wait(r"^Valoració panel", "the focus on the feedback panel")
    speech.settle()

    step("the help report, on Tab")
    keys("Tab")
    speech.wait(r"Ajudes per frase.*Escoltes", "the help report's table")
    speech.settle()
    step("the whole text, from the Text button")
    activate("Tab", r"^Text push button", "the Text button",
             re.escape(sentences[-1]), "the whole text")

    step("teacher mode, from the code box")
    press_until("Tab", r"^Codi text", "the code box")
    type_text("tutor")
    speech.settle()
    step("the teacher's boxes")
    press_until("ISO_Left_Tab", r"^Frase 6 text", "the last box, backwards")
    speech.wait(r"^Escriu la frase 6 del pruvel\. F5 ", "the teacher's description of a box")
    if any("que has escoltat" in said for said in speech.since_mark()):
        failures.append("a teacher's box is described with the pupil's words")

    step("the status line, from a listen button")
    activate("Tab", r"^Escolta la frase 3 push button", "the listen button of sentence 3",
             r"^notification Frase 3 · .*aturat|^notification Frase 3 · .*reproduint",
             "the status line on a listen")
    # Recording needs a sound server: CTest gives the test its private one.
    if subprocess.run(["pactl", "info"], capture_output=True, check=False).returncode != 0:
        if os.environ.get("CI") == "true":
            failures.append("no sound server to record with")
        print("no sound server: the recording's status line is not tried", flush=True)
        return
    step("the status line while recording")
    activate("ISO_Left_Tab", r"^Enregistra push button", "the record button",
             r"^notification Frase 3 · enregistrant", "the status line while recording")
    speech.settle()
    step("the status line when stopped")
    activate("ISO_Left_Tab", r"^Atura push button", "the stop button",
             r"^notification Frase 3 · .* aturat", "the status line when stopped")

if __name__ == "__main__":
    try:
        main()
    finally:
        stop_all()
    print("--- Orca said:")
    for said in speech.lines:
        print("  " + said)
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("every line was heard")
