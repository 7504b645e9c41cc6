"""tonsel-cli run as a process with its simulated keyboard: what it prints, what it exits with,
and what the simulated keyboard took. Usage: test_cli.py TONSEL_CLI FIRMWARE_SERVER_SCRIPT"""

import fcntl
import hashlib
import json
import os
import pty
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import urllib.request

CLI = sys.argv[1] if len(sys.argv) > 1 else "tonsel-cli"
SERVER = sys.argv[2] if len(sys.argv) > 2 else "firmware_server.py"
SLOWDOWN = int(os.environ.get("VASK_TEST_SLOWDOWN", "1"))

# The 142 bytes of a factory transfer, as the keyboard's documentation gives them: the keys
# record, the pedal rows, then the first five bytes of control rows 0 to 22.
FACTORY = ("90 08 08 00 f0 0b b0 40 00 7f f0 0b b0 0b 00 7f f0 0e e0 01 00 00 0b b0 01 00 00 "
           "19 90 32 7f 00 19 90 4a 7f 00 19 90 4b 7f 00 19 90 5b 7f 00 19 90 5c 7f 00 "
           "19 90 56 7f 00 19 90 5d 7f 00 19 90 5e 7f 00 19 90 5f 7f 00 19 90 17 7f 00 "
           "19 90 00 7f 00 19 90 17 7f 00 19 90 08 7f 00 19 90 2e 7f 00 19 90 10 7f 00 "
           "19 90 2f 7f 00 19 90 20 7f 00 1b b0 10 00 40 0c c0 00 00 00 1b b0 3c 00 40 "
           "1e e0 1c 00 00 0e e0 01 00 00 0b b0 01 00 00")


class Cli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="vask-cli-")
        cls.dir = cls.folder.name
        cls.env = dict(os.environ, HOME=cls.dir, XDG_CONFIG_HOME=os.path.join(cls.dir, "config"),
                       XDG_CACHE_HOME=os.path.join(cls.dir, "cache"))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_cli(self, *args, stdin=None, timeout=120, cache=None):
        env = self.env if cache is None else dict(self.env, XDG_CACHE_HOME=self.path(cache))
        # A session of its own: no terminal to ask on, whoever runs the tests.
        done = subprocess.run([CLI, *args], cwd=self.dir, env=env, input=stdin, capture_output=True,
                              text=True, timeout=timeout * SLOWDOWN, start_new_session=True)
        return done.returncode, done.stdout, done.stderr

    def path(self, name):
        return os.path.join(self.dir, name)

    def on_terminal(self, command, cache=None):
        """Starts the tool with a terminal of its own (standard input and output stay pipes);
        returns the process and the terminal's side the test reads and types on."""
        env = self.env if cache is None else dict(self.env, XDG_CACHE_HOME=self.path(cache))
        master, slave = pty.openpty()

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        process = subprocess.Popen([CLI, *command], cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, preexec_fn=take_terminal, pass_fds=(slave,))
        os.close(slave)
        self.addCleanup(process.kill)
        self.addCleanup(os.close, master)
        return process, master

    def wait_until_it_catches(self, process, number):
        deadline = time.monotonic() + 30 * SLOWDOWN
        while time.monotonic() < deadline:
            with open("/proc/%d/status" % process.pid) as f:
                caught = [l for l in f if l.startswith("SigCgt:")]
            if caught and int(caught[0].split()[1], 16) & (1 << (number - 1)):
                return
            time.sleep(0.005)
        self.fail("the tool never took signal %d" % number)

    def wait_for_prompt(self, terminal):
        seen = b""
        while not seen.endswith(b"[y/N] "):
            data = os.read(terminal, 1)
            self.assertTrue(data, "no prompt: %r" % seen)
            seen += data
        return seen.decode()

    def answer_on_terminal(self, command, answer):
        process, terminal = self.on_terminal(command)
        prompt = self.wait_for_prompt(terminal)
        os.write(terminal, answer.encode())
        out, err = process.communicate(timeout=120 * SLOWDOWN)
        return process.returncode, out, err, prompt

    def test_usage_errors_exit_2_and_help_and_version_exit_0(self):
        # Each names what was wrong, in one line, with a hint to the help.
        cases = [
            ([], "no command given"),
            (["send"], "send needs the mapping FILE"),
            (["export", "6"], "export needs a MODE and the FILE"),
            (["export", "99", "x.vask"], '"99"'),
            (["bogus"], '"bogus"'),
            (["bogus", "--help"], '"bogus"'),
            (["send", "f.vask", "--model", "7S"], '"7S"'),
            (["--simulate", "9S", "ports"], '"9S"'),
            (["ports", "--jsn"], '"--jsn"'),
            (["show", "a.vask", "b.vask"], '"b.vask"'),
            (["show", "a.vask", "b\nc.vask"], '"b\\x0ac.vask"'),
            (["send", "f.vask", "--port"], "--port needs a value"),
            (["--simulate", "firmware", "fly"], '"fly"'),
            (["monitor", "--mode", "Polka"], '"Polka"'),
        ]
        for args, named in cases:
            code, out, err = self.run_cli(*args)
            self.assertEqual(code, 2, args)
            self.assertEqual(out, "", args)
            self.assertEqual(len(err.splitlines()), 1, (args, err))
            self.assertIn(named, err, args)
            self.assertIn("--help", err, args)

        self.assertEqual(self.run_cli("--help")[0], 0)
        code, out, _ = self.run_cli("send", "--help")
        self.assertEqual(code, 0)
        self.assertIn("send FILE", out)
        code, out, err = self.run_cli("--version")
        self.assertEqual(code, 0)
        self.assertRegex(out, r"^tonsel-cli \d+\.\d+\.\d+\n$")
        self.assertEqual(err, "")

    def test_options_anywhere_modes_by_any_name_and_ports_by_part(self):
        for name in ("Logic Pro", "logic pro (mcp)", "LOGIC", "2"):
            code, out, err = self.run_cli("export", name, "logic.vask")
            self.assertEqual((code, out), (0, ""), name)
            self.assertIn("Logic Pro (MCP)", err, name)

        for args in (["--simulate", "send", "logic.vask"], ["send", "logic.vask", "--simulate"],
                     ["--port", "Tonvela 5S (HK III)", "--simulate", "send", "logic.vask"],
                     ["--simulate", "send", "--port", "5s (hk", "logic.vask"]):
            code, out, err = self.run_cli(*args)
            self.assertEqual((code, out), (0, ""), args)
            self.assertIn("Sent Logic Pro (MCP) to Tonvela 5S (HK III).", err, args)

        code, _, err = self.run_cli("--simulate", "send", "logic.vask", "--port", "7S")
        self.assertEqual(code, 1)
        self.assertIn('There is no MIDI output "7S"', err)

        url = self.start_server()
        for args in (["--simulate", "5S", "--firmware-url", url, "firmware", "check"],
                     ["firmware", "check", "--firmware-url", url, "--simulate"]):
            code, out, err = self.run_cli(*args, cache="anywhere-cache")
            self.assertEqual((code, err), (0, ""), args)
            self.assertIn("newest firmware 1.07", out, args)

    def test_ports_as_json(self):
        code, out, _ = self.run_cli("--simulate", "4S", "ports", "--json")
        self.assertEqual(code, 0)
        ports = json.loads(out)
        self.assertEqual(ports["outputs"], [{"name": "Tonvela 4S (HK III)", "address": None, "model": "Tonvela 4S (Harmek III)",
                                             "state": "keyboard"}])
        self.assertEqual([p["name"] for p in ports["inputs"]], ["Tonvela 4S (HK III)"])

    def test_export_show_send_round_trip(self):
        code, out, err = self.run_cli("export", "User Defined", "ud.vask")
        self.assertEqual(code, 0, err)

        code, out, err = self.run_cli("show", "ud.vask")
        self.assertEqual(code, 0, err)
        self.assertIn("Mode: User Defined (MCP)", out)
        lines = {line.split()[0]: line for line in out.splitlines()[1:]}
        self.assertEqual(len(lines), 27)
        self.assertIn("Flip", lines["1"])
        self.assertIn("Message: 50)", lines["1"])
        self.assertIn("Msg Type: 2) CC", lines["18"])
        self.assertIn("Clockwise:", lines["18"])
        self.assertIn("Velocity Curve: Curve 1", lines["31"])
        self.assertIn("Sustain: by treading", lines["32"])

        code, out, err = self.run_cli("--simulate", "send", "ud.vask")
        self.assertEqual(code, 0, err)
        self.assertIn("Sent User Defined (MCP) to Tonvela 5S (HK III).", err)
        self.assertIn("The simulated keyboard took mode 7: " + FACTORY + "\n", err)

        # The model from --model goes into the start message; the file is the same.
        code, out, err = self.run_cli("--simulate", "8S", "send", "ud.vask", "--port", "Tonvela 8S (HK III)", "--model", "8S")
        self.assertEqual(code, 0, err)

    def test_set_changes_controls_as_the_boxes_do_or_leaves_the_file(self):
        code, out, err = self.run_cli("export", "User Defined", "set.vask")
        self.assertEqual(code, 0, err)

        # By number or name, by caption or property, by the box's item or a number; the value
        # names follow the type set before them. The editor's own reading (show) agrees.
        code, out, err = self.run_cli("set", "set.vask", "8", "chan=5", "Msg Type=CC", "value=Hold Pedal #1*(GM)",
                                      "Sustain pedal", "sustain=by loosening", "Keys", "octave=+2", "curve=Curve 3", "Jog", "clockwise=2")
        self.assertEqual(code, 0, err)
        code, out, err = self.run_cli("show", "set.vask")
        lines = {line.split()[0]: line for line in out.splitlines()[1:]}
        for control, shown in (("8", "Msg Type: 2) CC"), ("8", "Channel: 5"), ("8", "Message: 64) Hold Pedal #1*(GM)"),
                               ("32", "Sustain: by loosening"), ("31", "Octave: +2"), ("31", "Velocity Curve: Curve 3"),
                               ("20", "Clockwise: 2) No")):
            self.assertIn(shown, lines[control])

        # What the editor would not allow is refused, named, and the file stays as it was.
        with open(self.path("set.vask"), "rb") as f:
            before = f.read()
        for words, said in ((["Master", "chan=20"], "Master: its Channel takes 1 to 16, not 20"),
                            (["Keys", "type=cc"], "Keys has no \"type\" setting"),
                            (["Pitch", "value=3"], "Pitch wheel: its Message cannot be changed"),
                            (["Play", "chan=3", "Nowhere", "chan=1"], "there is no control \"Nowhere\""),
                            (["Play", "Channel=seventeen"], "Play: Channel has no choice \"seventeen\""),
                            (["chan=3"], "set needs a CONTROL")):
            code, out, err = self.run_cli("set", "set.vask", *words)
            self.assertIn(said, err)
            self.assertNotEqual(code, 0, err)
            with open(self.path("set.vask"), "rb") as f:
                self.assertEqual(f.read(), before, words)

        code, out, err = self.run_cli("export", "Cubase", "cubase.vask")
        code, out, err = self.run_cli("set", "cubase.vask", "Play", "chan=3")
        self.assertEqual(code, 1)
        self.assertIn("its Channel is fixed in Cubase (MCP) mode - choose User Defined to edit", err)

        # Standard input to standard output.
        code, out, err = self.run_cli("set", "-", "Sus", "chan=4", stdin=before.decode())
        self.assertEqual(code, 0, err)
        self.assertIn('chan="4"', out)

    def test_backup_saved_shown_and_taken_apart_as_the_editor_reads_it(self):
        code, out, err = self.run_cli("backup", "save", "all.tonsel-backup")
        self.assertEqual(code, 0, err)
        self.assertIn("these are the factory maps", err)

        code, out, err = self.run_cli("backup", "show", "--json", "all.tonsel-backup")
        self.assertEqual(code, 0, err)
        shown = json.loads(out)
        self.assertEqual((shown["version"], shown["pid"], len(shown["modes"])), (1, 133, 11))

        # Each mode's map in the backup is the map the editor would have: the factory one here.
        for mode in ("Cubase", "User Defined", "Pro Tools"):
            code, out, err = self.run_cli("backup", "export", "all.tonsel-backup", mode, "from-backup.vask")
            self.assertEqual(code, 0, err)
            code, out, err = self.run_cli("export", mode, "factory.vask")
            with open(self.path("from-backup.vask"), "rb") as a, open(self.path("factory.vask"), "rb") as b:
                self.assertEqual(a.read(), b.read(), mode)

        # Standard input and output.
        with open(self.path("all.tonsel-backup")) as f:
            whole = f.read()
        code, out, err = self.run_cli("backup", "export", "-", "Reason", "-", stdin=whole)
        self.assertEqual(code, 0, err)
        self.assertIn('mode="Reason"', out)

        # A damaged backup is refused with its reason and nothing is written.
        with open(self.path("damaged.tonsel-backup"), "w") as f:
            f.write(whole[: len(whole) // 2])
        code, out, err = self.run_cli("backup", "export", "damaged.tonsel-backup", "Cubase", "never.vask")
        self.assertEqual(code, 1)
        self.assertIn("damaged.tonsel-backup", err)
        self.assertFalse(os.path.exists(self.path("never.vask")))
        code, out, err = self.run_cli("backup", "frob")
        self.assertEqual(code, 2)

    def test_a_file_that_is_not_a_mapping_sends_nothing(self):
        with open(self.path("crafted.vask"), "wb") as f:
            f.write(b"\x00\xffnot a mapping <map")

        code, out, err = self.run_cli("--simulate", "send", "crafted.vask")
        self.assertEqual(code, 1)
        self.assertIn('crafted.vask" is not a mapping file: it is not XML', err)
        self.assertNotIn("took", out + err)

        code, _, err = self.run_cli("send", "crafted.vask", "--port", "Tonvela 5S (HK III)")
        self.assertEqual(code, 1)

    def start_server(self, versions=("1.07",), root="server"):
        root = self.path(root)
        os.makedirs(os.path.join(root, "fw"), exist_ok=True)
        with open(os.path.join(root, "firmware.xml"), "w") as f:
            f.write("<firmwares>" + "".join(
                '<firmware pid="135" name="Tonvela 5S (Harmek III)" version="%s" fw="fw/tonvela_5s_harmek_iii_v%s.bin"/>'
                % (v, v) for v in versions) + "</firmwares>")
        for v in versions:
            with open(os.path.join(root, "fw", "tonvela_5s_harmek_iii_v%s.bin" % v), "wb") as f:
                f.write(bytes(2048))

        server = subprocess.Popen(["python3", SERVER, "--root", root], stdout=subprocess.PIPE, text=True)
        self.addCleanup(server.kill)
        port = server.stdout.readline().split()[1]
        self.server_root = root
        return "http://127.0.0.1:%s/" % port

    def test_the_newest_is_the_highest_version_wherever_it_is_listed(self):
        for versions, newest in ((("2.00", "10.00"), "10.00"), (("1.06", "1.05"), "1.06"), (("1.05", "1.06"), "1.06")):
            url = self.start_server(versions, root="server-" + newest)
            cache = "versions-cache-" + "-".join(versions)
            code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", url, cache=cache)
            self.assertEqual(code, 0, err)
            self.assertIn("newest firmware %s, file tonvela_5s_harmek_iii_v%s.bin" % (newest, newest), out, versions)

            code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache=cache)
            self.assertEqual(code, 0, out + err)
            self.assertIn("Downloading firmware %s (tonvela_5s_harmek_iii_v%s.bin)" % (newest, newest), err, versions)

    def test_firmware_check_found_missing_and_offline(self):
        url = self.start_server()
        gone = "http://127.0.0.1:9/"

        # Offline with nothing kept: a clear failure.
        code, _, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", gone, cache="check-cache")
        self.assertEqual(code, 1)
        self.assertIn("unavailable", err)
        self.assertIn("No catalogue has been kept", err)

        code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", url, cache="check-cache")
        self.assertEqual(code, 0, err)
        self.assertIn("newest firmware 1.07, file tonvela_5s_harmek_iii_v1.07.bin", out)

        code, _, err = self.run_cli("--simulate", "firmware", "check", "--model", "3S", "--firmware-url", url, cache="check-cache")
        self.assertEqual(code, 1)
        self.assertTrue(err.strip())

        # Offline once a catalogue has been fetched: it answers, and says where from.
        code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", gone, cache="check-cache")
        self.assertEqual(code, 0, err)
        self.assertIn("From the catalogue kept on ", err)
        self.assertIn("newest firmware 1.07", out)

    def test_firmware_write_the_newest_then_what_was_kept_and_never_a_damaged_one(self):
        url = self.start_server()
        gone = "http://127.0.0.1:9/"

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="write-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("Downloading firmware 1.07 (tonvela_5s_harmek_iii_v1.07.bin)", err)
        self.assertIn("The simulated keyboard took 4 blocks and was reset; deviations: none", err)

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", gone, cache="write-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("The firmware server cannot be reached; using Tonvela 5S (Harmek III) firmware 1.07, downloaded on ", err)
        self.assertIn("The simulated keyboard took 4 blocks and was reset; deviations: none", err)

        kept = self.path("write-cache/Orvik/Tonsel/firmware/images/135/tonvela_5s_harmek_iii_v1.07.bin")
        with open(kept, "r+b") as f:
            f.write(b"\x01")
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", gone, cache="write-cache")
        self.assertEqual(code, 1, out + err)
        self.assertIn("was damaged and has been deleted", err)
        self.assertIn("no image has been kept", err)
        self.assertIn("took 0 blocks", err)
        self.assertFalse(os.path.exists(kept))

    def write_mapping(self):
        self.assertEqual(self.run_cli("-q", "export", "User Defined", "quiet.vask")[0], 0)
        return "quiet.vask"

    def write_image(self, size):
        name = "tonvela_5s_harmek_iii_v1.08.bin"
        with open(self.path(name), "wb") as f:
            f.write(bytes((i * 7) & 0xFF for i in range(size)))
        return name

    def test_firmware_write_to_the_end_and_with_a_block_left_unanswered(self):
        image = self.write_image(3000)

        code, out, err = self.run_cli("--simulate", "firmware", "write", image, "--yes")
        self.assertEqual(code, 0, out + err)
        self.assertIn("Installing...", err)
        self.assertIn("100% (block 6 of 6)", err)
        self.assertIn("The simulated keyboard took 6 blocks and was reset; deviations: none", err)

        code, out, err = self.run_cli("--simulate", "--simulate-fault", "no-block-reply", "firmware", "write", image, "--yes",
                                      timeout=240)
        self.assertEqual(code, 1, out + err)
        self.assertIn("Could not write new firmware", err)
        # The unit is let go of upgrade mode afterwards, as closing the wizard does.
        self.assertIn("The simulated keyboard took 2 blocks and was reset", err)

        # Without --yes it asks, and "no" writes nothing.
        code, out, err, prompt = self.answer_on_terminal(["--simulate", "firmware", "write", image], "n\n")
        self.assertEqual(code, 1)
        self.assertIn("Write tonvela_5s_harmek_iii_v1.08.bin to Tonvela 5S (HK III)?", prompt)
        self.assertIn("Nothing was written.", err)
        self.assertIn("took 0 blocks", err)

    def test_firmware_images_are_checked_before_the_keyboard_hears_anything(self):
        name = "tonvela_5s_harmek_iii_v1.08.bin"
        limits = "; a firmware image is 512 bytes up to 2 MiB (2097151 bytes)."

        def sized(size):
            return lambda path: open(path, "wb").write(bytes((i * 3) & 0xFF for i in range(size)))

        cases = [
            ("empty", sized(0), "is 0 bytes" + limits),
            ("one byte short", sized(511), "is 511 bytes" + limits),
            ("2 MiB", lambda path: open(path, "wb").truncate(2 * 1024 * 1024), "is 2097152 bytes" + limits),
            ("a named pipe", os.mkfifo, "is not a firmware file: it is a named pipe."),
            ("endless", lambda path: os.symlink("/dev/zero", path), "is not a firmware file: it is a device."),
            ("a folder", os.mkdir, "is not a firmware file: it is a folder."),
            ("missing", lambda path: None, "There is no firmware file"),
        ]
        for case, make, expected in cases:
            folder = self.path("images-" + case.replace(" ", "-"))
            os.makedirs(folder, exist_ok=True)
            make(os.path.join(folder, name))
            code, out, err = self.run_cli("--simulate", "firmware", "write", os.path.join(folder, name), "--yes", timeout=30)
            self.assertEqual(code, 1, case + ": " + out + err)
            self.assertIn(expected, err, case)
            self.assertIn("took 0 blocks and was not reset", err, case)
            self.assertIn("upgrade requests: 0", err, case)

        # The largest image passes every check: the tool goes on to ask.
        folder = self.path("images-largest")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.truncate(2 * 1024 * 1024 - 1)
        code, out, err, _ = self.answer_on_terminal(["--simulate", "firmware", "write", os.path.join(folder, name)], "n\n")
        self.assertEqual(code, 1, out + err)
        self.assertIn("Nothing was written.", err)
        self.assertNotIn("tonsel-cli:", err)

        # The smallest image is taken, and written, after a "Yes".
        folder = self.path("images-smallest")
        os.makedirs(folder, exist_ok=True)
        sized(512)(os.path.join(folder, name))
        code, out, err, _ = self.answer_on_terminal(["--simulate", "firmware", "write", os.path.join(folder, name)], "Yes\n")
        self.assertEqual(code, 0, out + err)
        self.assertIn("took 1 blocks and was reset; deviations: none", err)

    def test_a_bad_download_is_neither_written_nor_kept(self):
        url = self.start_server()
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="bad-cache")
        self.assertEqual(code, 0, out + err)
        kept = self.path("bad-cache/Orvik/Tonsel/firmware/images/135/tonvela_5s_harmek_iii_v1.07.bin")
        self.assertEqual(os.path.getsize(kept), 2048)
        served = os.path.join(self.server_root, "fw", "tonvela_5s_harmek_iii_v1.07.bin")

        # The server answers the image with 25 bytes of text, then with an image too large.
        for content, expected in ((b"<html>not found</html>\n\n\n", "is 25 bytes"),
                                  (bytes(2 * 1024 * 1024), "is 2097152 bytes")):
            with open(served, "wb") as f:
                f.write(content)
            code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="bad-cache")
            self.assertEqual(code, 1, out + err)
            self.assertIn('The downloaded firmware "tonvela_5s_harmek_iii_v1.07.bin" ' + expected, err)
            self.assertIn("took 0 blocks", err)
            self.assertEqual(os.path.getsize(kept), 2048)

        # A catalogue that is not XML (a portal's page) counts as no server: the good kept copy
        # is written, and so it is offline.
        with open(os.path.join(self.server_root, "firmware.xml"), "w") as f:
            f.write("Service temporarily unavailable")
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="bad-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("using Tonvela 5S (Harmek III) firmware 1.07", err)
        self.assertIn("took 4 blocks and was reset; deviations: none", err)
        self.assertEqual(os.path.getsize(kept), 2048)

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", "http://127.0.0.1:9/",
                                      cache="bad-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("took 4 blocks and was reset; deviations: none", err)

    def test_ctrl_c_stops_between_blocks_and_never_kills_the_write(self):
        image = self.write_image(16 * 512)

        # Ctrl+C (twice: the second only says so again), the system's request to end and a
        # closed terminal: each stops after a block, and the exit status says which.
        for signals, status in (([signal.SIGINT, signal.SIGINT], 130), ([signal.SIGTERM], 143), ([signal.SIGHUP], 129)):
            process = subprocess.Popen([CLI, "--simulate", "firmware", "write", image, "--yes"], cwd=self.dir, env=self.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.addCleanup(process.kill)

            seen = ""
            while "Installing..." not in seen:
                line = process.stderr.readline()
                self.assertTrue(line, "the write never started")
                seen += line

            time.sleep(0.3)
            for number in signals:
                process.send_signal(number)
                time.sleep(0.1)
            out, err = process.communicate(timeout=60 * SLOWDOWN)

            self.assertEqual(process.returncode, status, seen + out + err)
            self.assertEqual(err.count("stops at the next safe point"), len(signals), err)
            self.assertRegex(err, r"The write was stopped after block \d+ of 16; the firmware on the unit is incomplete")
            self.assertIn("The keyboard was told to leave firmware upgrade mode.", err)
            taken = int(err.split("The simulated keyboard took ")[1].split()[0])
            self.assertTrue(0 < taken < 16, out)
            self.assertIn("was reset; deviations: none", err)

    def report(self, text):
        """What the simulated keyboard said it took: blocks, whether reset, upgrade requests."""
        line = text.split("The simulated keyboard took ")[1].splitlines()[0]
        return int(line.split()[0]), "was reset" in line, int(line.split("upgrade requests: ")[1].split(";")[0])

    def start_write(self, *args, cache="stop-cache"):
        return self.on_terminal(["--simulate", "firmware", "write", *args], cache=cache)

    def test_a_stop_before_the_first_block_leaves_the_keyboard_as_it_was(self):
        image = self.write_image(16 * 512)
        url = self.start_server()
        statuses = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}

        # While the prompt waits (nothing asked of the keyboard yet), soon after the start with
        # --yes (the keyboard at most asked into upgrade mode, then let go), and while the image
        # trickles in from a slow server (taken at once, the download dropped).
        for number, status in statuses.items():
            for case in ("prompt", "the start", "download"):
                if case == "prompt":
                    process, terminal = self.start_write(image)
                    self.wait_for_prompt(terminal)
                elif case == "the start":
                    # As soon as the tool has taken the signals (before that, nothing of it ran).
                    process, _ = self.start_write(image, "--yes")
                    self.wait_until_it_catches(process, number)
                else:
                    urllib.request.urlopen(url + "__mode/slow?only=.bin").read()
                    process, _ = self.start_write("--yes", "--firmware-url", url, cache="slow-cache-%d" % number)
                    seen = ""
                    while "Downloading firmware" not in seen:
                        line = process.stderr.readline()
                        self.assertTrue(line, "the download never started")
                        seen += line
                    time.sleep(1)

                started = time.monotonic()
                process.send_signal(number)
                out, err = process.communicate(timeout=60 * SLOWDOWN)
                label = "%s at %s" % (signal.Signals(number).name, case)

                self.assertEqual(process.returncode, status, label + ": " + out + err)
                self.assertIn("Nothing was written", err, label)
                blocks, reset, requests = self.report(out + err)
                self.assertEqual(blocks, 0, label)
                self.assertEqual(reset, requests > 0, label + ": a unit asked into upgrade mode is let go")
                if case != "the start":
                    self.assertEqual(requests, 0, label)
                if case == "download":
                    self.assertLess(time.monotonic() - started, 10 * SLOWDOWN, label + ": the download was waited for")
                    urllib.request.urlopen(url + "__mode/normal").read()

    def test_output_that_goes_away_never_stops_a_write(self):
        image = self.write_image(16 * 512)
        report = self.path("write-report.txt")
        command = " ".join([CLI, "--simulate", "--simulate-report", report, "firmware", "write", image, "--yes"])

        # What the write says goes to standard error: a pipe closed early, or a full disk.
        for shell, label in ((command + " 2>&1 | head -1", "head -1"), (command + " 2>&1 | head -5", "head -5"),
                             (command + " 2> /dev/full", "/dev/full")):
            if os.path.exists(report):
                os.remove(report)
            done = subprocess.run(["bash", "-c", shell + "; exit ${PIPESTATUS[0]}"], cwd=self.dir, env=self.env,
                                  capture_output=True, text=True, timeout=120 * SLOWDOWN)
            self.assertEqual(done.returncode, 1, label + ": " + done.stdout + done.stderr)
            with open(report) as f:
                self.assertIn("The simulated keyboard took 16 blocks and was reset; deviations: none", f.read(), label)

        # Outside a write, output that cannot be written fails the command.
        done = subprocess.run(["bash", "-c", CLI + " --simulate ports --json > /dev/full"], cwd=self.dir, env=self.env,
                              capture_output=True, text=True, timeout=60 * SLOWDOWN)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("the output could not be written: no space left on device.", done.stderr)

    def test_a_failed_download_never_touches_the_keyboard(self):
        url = self.start_server()
        cases = [("404", "?only=.bin", "status 404"), ("500", "?only=.bin", "status 500"),
                 ("short", "?only=.bin", "cut short"), ("stall", "?only=.bin", "cut short"),
                 ("404", "", "no image has been kept"), ("silent", "", "no image has been kept")]

        for mode, only, expected in cases:
            urllib.request.urlopen(url + "__mode/" + mode + only).read()
            code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url,
                                          cache="failed-%s%s" % (mode, only.replace("?only=.", "-")))
            label = mode + only
            self.assertEqual(code, 1, label + ": " + out + err)
            self.assertIn(expected, err, label)
            self.assertEqual(self.report(err), (0, False, 0), label)

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", "http://127.0.0.1:9/",
                                      cache="failed-no-server")
        self.assertEqual(code, 1, out + err)
        self.assertEqual(self.report(err), (0, False, 0))

    def test_the_bytes_checked_are_the_bytes_written(self):
        # The image is replaced while the prompt waits: by other bytes, or by a file the checks
        # refuse. What is written is what was read and checked before the prompt.
        name = "tonvela_5s_harmek_iii_v1.09.bin"
        first = bytes((i * 5) & 0xFF for i in range(1024))

        for replacement in (os.urandom(1024), b"short"):
            with open(self.path(name), "wb") as f:
                f.write(first)
            process, terminal = self.start_write(name)
            self.wait_for_prompt(terminal)
            with open(self.path(name + ".new"), "wb") as f:
                f.write(replacement)
            os.replace(self.path(name + ".new"), self.path(name))
            os.write(terminal, b"y\n")
            out, err = process.communicate(timeout=60 * SLOWDOWN)

            self.assertEqual(process.returncode, 0, out + err)
            self.assertIn("blocks sha256 " + hashlib.sha256(first).hexdigest(), err)

    def test_a_download_is_said_to_be_kept_only_when_it_is(self):
        url = self.start_server()

        # A cache folder that is a file: the write goes on, the line says it was not kept, and
        # a later run without the server finds nothing.
        with open(self.path("file-cache"), "w") as f:
            f.write("not a folder")
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="file-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("It could not be kept for use without a connection: ", err)
        self.assertIn("not a directory", err)
        self.assertNotIn("It is kept in", err)
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", "http://127.0.0.1:9/",
                                      cache="file-cache")
        self.assertEqual(code, 1, out + err)
        self.assertIn("no image has been kept", err)

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="good-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("It is kept in " + self.path("good-cache/Orvik/Tonsel/firmware") + " for use without a connection.", err)
        kept = self.path("good-cache/Orvik/Tonsel/firmware/images/135/tonvela_5s_harmek_iii_v1.07.bin")
        self.assertEqual(os.path.getsize(kept), 2048)

    def test_the_transfers_are_the_same_whatever_scheduling_they_get(self):
        # Root takes the real-time class itself; an ordinary user has no allowance and asks the
        # desktop's real-time service, which grants it where it runs; with no service the
        # transfers keep normal scheduling. In every case the same bytes go with the same
        # pauses (a shorter one is a deviation to the keyboard), and the class is given back.
        if os.geteuid() != 0 or not os.path.exists("/usr/bin/setpriv"):
            self.skipTest("needs root and setpriv to run as a user without the allowance")

        folder = tempfile.mkdtemp(prefix="vask-nobody-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        os.chmod(folder, 0o777)
        image = os.path.join(folder, "tonvela_5s_harmek_iii_v1.08.bin")
        with open(image, "wb") as f:
            f.write(bytes((i * 7) & 0xFF for i in range(1024)))
        self.assertEqual(self.run_cli("export", "User Defined", os.path.join(folder, "ud.vask"))[0], 0)
        os.chmod(os.path.join(folder, "ud.vask"), 0o644)

        # A copy of the tool where the other user can reach it, whatever the build folder allows.
        cli = os.path.join(folder, "tonsel-cli")
        shutil.copy(CLI, cli)
        os.chmod(cli, 0o755)
        nobody = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")

        def run(prefix, bus):
            env = dict(self.env, HOME=folder, XDG_CONFIG_HOME=folder, XDG_CACHE_HOME=folder, TMPDIR=folder,
                       DBUS_SYSTEM_BUS_ADDRESS=bus)
            sent = subprocess.run([*prefix, cli, "--simulate", "send", "ud.vask"], cwd=folder, env=env,
                                  capture_output=True, text=True, timeout=60 * SLOWDOWN)
            wrote = subprocess.run([*prefix, cli, "--simulate", "firmware", "write", image, "--yes"], cwd=folder, env=env,
                                   capture_output=True, text=True, timeout=120 * SLOWDOWN)
            said = "The transfer's scheduling: "
            scheduling = [line[len(said):] for text in (sent.stderr, wrote.stderr)
                          for line in text.splitlines() if line.startswith(said)]
            outcome = (sent.returncode, [line for line in sent.stderr.splitlines() if not line.startswith(said)],
                       wrote.returncode, [line for line in wrote.stderr.splitlines() if not line.startswith(said)][-1])
            return outcome, scheduling

        no_bus = "unix:path=" + os.path.join(folder, "no-bus")
        as_root, root_scheduling = run((), no_bus)
        self.assertEqual(as_root[0], 0)
        self.assertIn("took 2 blocks and was reset; deviations: none", as_root[3])
        self.assertEqual(root_scheduling, ["real-time (SCHED_FIFO, priority 10)"] * 2)

        alone, alone_scheduling = run(nobody, no_bus)
        self.assertEqual(alone, as_root)
        self.assertEqual(len(alone_scheduling), 2)
        for said in alone_scheduling:
            self.assertTrue(said.startswith("normal (real-time refused: operation not permitted; "
                                            "the desktop's real-time service: no system bus: "), said)

        # The desktop's service on a bus of this test's own.
        service = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "realtime-service")
        started = subprocess.run([service, "start", os.path.join(folder, "service")], capture_output=True, text=True,
                                 timeout=30)
        if started.returncode == 77:
            self.skipTest("no real-time service here: " + started.stderr.strip())
        self.addCleanup(subprocess.run, [service, "stop", os.path.join(folder, "service")])
        self.assertEqual(started.returncode, 0, started.stderr)

        granted, granted_scheduling = run(nobody, started.stdout.strip())
        self.assertEqual(granted, as_root)
        self.assertEqual(granted_scheduling,
                         ["real-time (SCHED_RR, priority 10, from the desktop's real-time service)"] * 2)

    def test_files_are_written_where_their_path_points_or_refused(self):
        def fifo(path):
            os.mkfifo(path)

        def device(path):
            os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 3))

        folder = self.path("paths")
        os.makedirs(folder, exist_ok=True)
        refused = [("a folder", os.mkdir, "it is a folder"), ("a named pipe", fifo, "it is a named pipe")]
        if os.geteuid() == 0:
            refused.append(("a device", device, "it is a device"))

        for case, make, expected in refused:
            path = os.path.join(folder, case.replace(" ", "-"))
            make(path)
            before = os.lstat(path)
            code, out, err = self.run_cli("export", "1", path, timeout=30)
            self.assertEqual(code, 1, case)
            self.assertIn(path + '" was not written: ' + expected + ", not a regular file.", err, case)
            after = os.lstat(path)
            self.assertEqual((before.st_mode, before.st_ino), (after.st_mode, after.st_ino), case)

        # A link is followed to its file, which keeps its permissions; a file's other names see the new map.
        target = os.path.join(folder, "target.vask")
        with open(target, "w") as f:
            f.write("old")
        os.chmod(target, 0o600)
        os.symlink("target.vask", os.path.join(folder, "link.vask"))
        os.link(target, os.path.join(folder, "other-name.vask"))
        code, out, err = self.run_cli("-q", "export", "1", os.path.join(folder, "link.vask"))
        self.assertEqual((code, out, err), (0, "", ""))
        self.assertTrue(os.path.islink(os.path.join(folder, "link.vask")))
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o600)
        with open(os.path.join(folder, "other-name.vask")) as f:
            self.assertIn('mode="Cubase"', f.read())

    def test_options_as_getopt_long_reads_them(self):
        self.assertEqual(self.run_cli("-q", "export", "User Defined", "opt.vask")[0], 0)
        cases = [
            (["--simulate", "--port=5S", "send", "opt.vask"], 0, "Sent User Defined"),
            (["--simulate", "-p", "5S", "-m", "5S", "send", "opt.vask"], 0, "Sent User Defined"),
            (["--simulate", "-p5S", "-m5S", "send", "opt.vask"], 0, "Sent User Defined"),
            (["--simulate", "send", "--", "opt.vask"], 0, "Sent User Defined"),
            (["--simulate", "send", "opt.vask", "--port", "5S", "--port", "5S"], 0, "Sent User Defined"),
            (["--simulate", "--json", "--json", "ports"], 0, ""),
            (["--simulate", "-jq", "ports"], 0, ""),
            (["-V"], 0, ""),
            (["export", "0", "--", "-dash.vask"], 0, "-dash.vask"),
            (["--simulate", "send", "opt.vask", "--port", "5S", "--port", "5S (HK"], 2, "--port is given twice"),
            (["--simulate", "send", "opt.vask", "--port", ""], 2, "--port needs a value, not an empty text"),
            (["--simulate", "send", "opt.vask", "--port="], 2, "--port needs a value, not an empty text"),
            (["--simulate", "9S", "ports"], 2, 'there is no model "9S"'),
            (["--json=yes", "ports"], 2, "--json takes no value"),
            (["-x", "ports"], 2, 'unknown option "-x"'),
            # Unambiguous beginnings of long options, as getopt_long takes them.
            (["--vers"], 0, ""),
            (["--simulate", "--jso", "--qu", "ports"], 0, ""),
            (["--simulate", "send", "opt.vask", "--po=5S"], 0, "Sent User Defined"),
            (["--s", "ports"], 2, 'option "--s" is ambiguous (--simulate, --simulate-fault, --simulate-report, --saved)'),
            # What is wrong before the command is named as such.
            (["--bogus"], 2, 'unknown option "--bogus"'),
            (["--bogus", "ports"], 2, 'unknown option "--bogus" for ports'),
            (["--port"], 2, "--port needs a value"),
            (["-q"], 2, "no command given"),
        ]
        for args, status, said in cases:
            code, out, err = self.run_cli(*args)
            self.assertEqual(code, status, (args, out, err))
            self.assertIn(said, err, args)
            if status == 2:
                self.assertTrue(err.rstrip().endswith("--help."), err)

        # Values are echoed cut to a sensible length; bytes that are not UTF-8 are shown escaped.
        code, _, err = self.run_cli("--simulate", "send", "opt.vask", "-p", "x" * 100000)
        self.assertEqual(code, 1)
        self.assertIn('There is no MIDI output "%s..." (100000 characters)' % ("x" * 60), err)
        self.assertLess(len(err), 300)
        code, _, err = self.run_cli("show", os.fsdecode(b"\xff\xfeab\xc3\xa9.vask"))
        self.assertEqual(code, 1)
        self.assertIn('/\\xff\\xfeab\u00e9.vask"', err)

        self.assertTrue(os.path.exists(self.path("-dash.vask")))
        self.assertRegex(self.run_cli("-V")[1], r"^tonsel-cli \d+\.\d+\.\d+\n$")
        self.assertIn("Usage: tonsel-cli", self.run_cli("-h")[1])

    def test_data_on_standard_output_and_talk_on_standard_error(self):
        code, out, err = self.run_cli("export", "0", "talk.vask")
        self.assertEqual((code, out), (0, ""))
        self.assertIn("Wrote the factory map of Nuendo (MCP)", err)
        self.assertEqual(self.run_cli("-q", "export", "0", "talk.vask"), (0, "", ""))
        code, out, err = self.run_cli("show", "talk.vask")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("Mode: Nuendo (MCP)", out)

        # Without a terminal the write is not asked about but refused, and nothing is sent.
        code, out, err = self.run_cli("--simulate", "firmware", "write", self.write_image(1024))
        self.assertEqual(code, 2, err)
        self.assertIn("use --yes", err)
        self.assertIn("upgrade requests: 0", err)

        # A name's control characters are shown, not obeyed by the terminal.
        code, out, err = self.run_cli("show", "x\033]0;pwned\007.vask")
        self.assertEqual(code, 1)
        self.assertNotIn("\033", err)
        self.assertIn("x\\x1b]0;pwned\\x07.vask", err)

        # Every message is a sentence of its own.
        url = self.start_server(root="talk-server")
        with open(os.path.join(self.server_root, "firmware.xml"), "w") as f:
            f.write("<firmwares><firmware")
        code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", url, cache="talk-cache")
        self.assertEqual(code, 1, err)
        self.assertIn("Error connecting to server. No catalogue has been kept", err)

    def test_pipes_behave_as_with_cat(self):
        self.assertEqual(self.run_cli("-q", "export", "User Defined", "pipe.vask")[0], 0)

        # The reader stops as soon as it has what it wants; under pipefail the line still succeeds.
        for _ in range(20):
            done = subprocess.run(["bash", "-o", "pipefail", "-c", "'%s' show pipe.vask | grep -q Flip" % CLI], cwd=self.dir,
                                  env=self.env, capture_output=True, text=True, timeout=60 * SLOWDOWN)
            self.assertEqual((done.returncode, done.stderr), (0, ""))

        # A reader gone before anything was written: the command ends quietly, as GNU tools do.
        for args in (["show", "pipe.vask"], ["export", "1", "-"], ["--simulate", "ports", "--json"], ["-q", "--simulate", "monitor"]):
            reading, writing = os.pipe()
            os.close(reading)
            done = subprocess.run([CLI, *args], cwd=self.dir, env=self.env, stdout=writing, stderr=subprocess.PIPE, text=True,
                                  timeout=60 * SLOWDOWN)
            os.close(writing)
            self.assertEqual((done.returncode, done.stderr.replace("Wrote the factory map of Cubase (MCP) to standard output.\n", "")),
                             (-signal.SIGPIPE, ""), args)

    def test_what_a_file_says_otherwise_is_named_wherever_it_is_read(self):
        def mapping(name, mode='mode="User Defined" ', controls=""):
            with open(self.path(name), "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<map %sname="x"><controls>%s</controls></map>\n' % (mode, controls))
            return name

        long_value = "9" * 100000
        cases = [
            (mapping("logik.vask", 'mode="Logik" '), ['the map\'s mode="Logik" names no mode; it is read as "Cubase"']),
            (mapping("nomode.vask", ""), ['the map names no mode (it has no mode attribute); it is read as "Cubase"']),
            (mapping("user.vask", 'mode="User" '), ['the map\'s mode="User" names no mode; it is read as "Cubase"']),
            (mapping("range.vask", controls='<control id="5" type="banana" chan="17" value="200"/><control id="6" chan="-3"/>'),
             ['control 5 (>>): type="banana" is no message type (note, cc, program or pitch); "note" is used',
              'control 5 (>>): chan="17" is not a value the keyboard takes; 16 is used',
              'control 5 (>>): value="200" is not a value the keyboard takes; 127 is used',
              'control 6 (Loop): chan="-3" is not a value the keyboard takes; 1 is used']),
            (mapping("twice.vask", controls='<control id="4" chan="2"/><control id="4" chan="3"/><control id="999"/>'),
             ["control 4 (<<) is given more than once; the first is used, this one is ignored",
              'there is no control id="999"; it is ignored']),
            (mapping("keys.vask", controls='<control id="31" curve="9" octave="x"/><control id="32" clockwise="1"/>'),
             ['control 31 (Keys): curve="9" is not a value the keyboard takes; 6 is used',
              'control 31 (Keys): octave="x" is not a value the keyboard takes; 4 is used',
              'control 32 (Sustain pedal): clockwise="1" is not read for this control; it is ignored']),
            (mapping("long.vask", controls='<control id="7" value="%s"/>' % long_value),
             ['control 7 (Stop): value="%s..." (100000 characters) is not a value the keyboard takes; 127 is used' % ("9" * 40)]),
        ]
        for name, said in cases:
            code, out, err = self.run_cli("check", name)
            self.assertEqual((code, err), (1, ""), name)
            self.assertEqual(out.splitlines(), ["%s: warning: %s." % (name, text) for text in said], name)

            # The same warnings where the file is read to be shown or sent; the data is unchanged.
            for command in (["show"], ["--simulate", "send"]):
                code, out, err = self.run_cli(*command, name)
                self.assertEqual(code, 0, (command, name, err))
                warnings = [line for line in err.splitlines() if "warning" in line]
                self.assertEqual(warnings, ["tonsel-cli: warning: %s: %s." % (name, text) for text in said], (command, name))
                self.assertEqual(self.run_cli("-q", *command, name)[2], "", (command, name))

        # What the warnings say is used is what is used: the file with those values instead is
        # read as it stands and sends the same bytes.
        code, out, _ = self.run_cli("check", "--json", "range.vask", "twice.vask")
        self.assertEqual(code, 1)
        report = json.loads(out)
        self.assertEqual(report["version"], 1)
        self.assertEqual([f["file"] for f in report["files"]], ["range.vask", "twice.vask"])
        self.assertEqual([f["mode"] for f in report["files"]], ["User Defined", "User Defined"])
        used = {(w["control"], w["attribute"]): w["used"] for w in report["files"][0]["warnings"]}
        self.assertEqual(used, {(5, "type"): "note", (5, "chan"): "16", (5, "value"): "127", (6, "chan"): "1"})
        self.assertEqual(report["files"][1]["warnings"][1], {"control": None, "attribute": "id", "read": "999", "used": None,
                                                             "text": 'there is no control id="999"; it is ignored'})
        mapping("used.vask", controls='<control id="5" type="%s" chan="%s" value="%s"/><control id="6" chan="%s"/>'
                % (used[(5, "type")], used[(5, "chan")], used[(5, "value")], used[(6, "chan")]))
        self.assertEqual(self.run_cli("check", "used.vask"), (0, "", "The file is read as it stands.\n"))
        sent = [self.run_cli("--simulate", "send", name)[2].split("took ")[1].splitlines()[0] for name in ("range.vask", "used.vask")]
        self.assertEqual(sent[0], sent[1])

        # A finding a line, whatever the file's name holds.
        shutil.copy(self.path("twice.vask"), self.path("two\nlines.vask"))
        code, out, err = self.run_cli("check", "two\nlines.vask")
        self.assertEqual([line.split(": ")[0] for line in out.splitlines()], ["two\\x0alines.vask"] * 2)
        code, out, err = self.run_cli("show", "two\nlines.vask")
        self.assertEqual([line.split(": ")[2] for line in err.splitlines()], ["two\\x0alines.vask"] * 2)

        # Every factory map reads as it stands; a file that does not load is an error among the rest.
        for mode in range(11):
            self.assertEqual(self.run_cli("-q", "export", str(mode), "factory-%d.vask" % mode)[0], 0)
        code, out, err = self.run_cli("check", *["factory-%d.vask" % mode for mode in range(11)])
        self.assertEqual((code, out, err), (0, "", "Every file is read as it stands.\n"))
        code, out, err = self.run_cli("check", "factory-1.vask", "missing.vask", "logik.vask")
        self.assertEqual(code, 1)
        self.assertEqual([line.split(": ")[:2] for line in out.splitlines()], [["missing.vask", "error"], ["logik.vask", "warning"]])
        code, out, _ = self.run_cli("check", "-j", "missing.vask")
        self.assertIn("there is no mapping file", json.loads(out)["files"][0]["errors"][0])

    def test_exit_statuses_tell_what_was_done(self):
        def started(args, said):
            process = subprocess.Popen([CLI, *args], cwd=self.dir, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       text=True, start_new_session=True)
            self.addCleanup(process.kill)
            seen = ""
            while said not in seen:
                line = process.stderr.readline()
                self.assertTrue(line, "never said %r: %s" % (said, seen))
                seen += line
            return process

        # monitor ends alike on Ctrl+C, the system's request and a closed terminal.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            process = started(["--simulate", "monitor"], "Ctrl+C ends.")
            process.send_signal(number)
            out, err = process.communicate(timeout=60 * SLOWDOWN)
            self.assertEqual(process.returncode, 0, (signal.Signals(number).name, err))

        # A stop that comes once the write is whole: the firmware was written, and the status says so.
        image = self.write_image(4 * 512)
        process = started(["--simulate", "firmware", "write", image, "--yes"], "Your firmware has been upgraded!")
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60 * SLOWDOWN)
        self.assertEqual(process.returncode, 0, err)
        self.assertIn("The write had ended when it was stopped: the firmware was written whole", err)
        self.assertIn("The simulated keyboard took 4 blocks and was reset", err)

        # -q keeps only errors, in the developer's build too: no progress, no keyboard's report.
        self.assertEqual(self.run_cli("-q", "--simulate", "firmware", "write", image, "--yes"), (0, "", ""))
        self.assertEqual(self.run_cli("-q", "--simulate", "send", self.write_mapping()), (0, "", ""))

    def test_the_firmware_cache_is_shared_and_never_makes_a_home(self):
        url = self.start_server(root="shared-server")

        # Four writers side by side into one cache: each keeps the download or finds it kept.
        command = [CLI, "--simulate", "firmware", "write", "--yes", "--firmware-url", url]
        env = dict(self.env, XDG_CACHE_HOME=self.path("shared-cache"))
        writers = [subprocess.Popen(command, cwd=self.dir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    start_new_session=True) for _ in range(4)]
        for writer in writers:
            self.addCleanup(writer.kill)
        for writer in writers:
            out, err = writer.communicate(timeout=120 * SLOWDOWN)
            self.assertEqual(writer.returncode, 0, err)
            self.assertIn("It is kept in ", err)
            self.assertNotIn("could not be kept", err)
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", "http://127.0.0.1:9/",
                                      cache="shared-cache")
        self.assertEqual(code, 0, err)
        self.assertIn("using Tonvela 5S (Harmek III) firmware 1.07", err)

        # Without a home folder nothing is kept, none is made, and that is said once.
        home = self.path("no-such-home")
        env = {k: v for k, v in self.env.items() if k != "XDG_CACHE_HOME"}
        env["HOME"] = home
        for args in (["firmware", "check"], ["firmware", "write", "--yes"]):
            done = subprocess.run([CLI, "--simulate", "--firmware-url", url, *args], cwd=self.dir, env=env, capture_output=True,
                                  text=True, timeout=120 * SLOWDOWN, start_new_session=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr.count("Nothing fetched is kept for use without a connection: the home folder %s does not exist."
                                               % home), 1, done.stderr)
            self.assertNotIn("could not be kept", done.stderr)
            self.assertFalse(os.path.exists(home), args)

    def test_json_in_its_documented_shapes_and_dry_runs_that_touch_nothing(self):
        self.assertEqual(self.run_cli("-q", "export", "User Defined", "shape.vask")[0], 0)

        # show: every control with its boxes, as the text shows them.
        code, text, _ = self.run_cli("show", "shape.vask")
        code, out, err = self.run_cli("show", "--json", "shape.vask")
        self.assertEqual((code, err), (0, ""))
        shown = json.loads(out)
        self.assertEqual(set(shown), {"version", "file", "mode", "modeName", "controls"})
        self.assertEqual((shown["version"], shown["mode"], shown["modeName"]), (1, "User Defined", "User Defined (MCP)"))
        lines = {int(line.split()[0]): line for line in text.splitlines()[1:]}
        self.assertEqual([c["id"] for c in shown["controls"]], list(lines))
        for control in shown["controls"]:
            self.assertEqual(set(control), {"id", "name", "kind", "editable", "type", "channel", "value", "option"})
            for key in ("type", "channel", "value"):
                box = control[key]
                self.assertEqual(set(box), {"caption", "text", "number", "enabled"})
                self.assertIn("%s: %s" % (box["caption"], box["text"] or "-"), lines[control["id"]])
        self.assertEqual(shown["controls"][0]["value"]["number"], 50)

        # send: the bytes a dry run prints are the bytes a send sends; the dry run sends nothing.
        code, sent_json, err = self.run_cli("--simulate", "send", "--json", "shape.vask")
        self.assertEqual(code, 0, err)
        took = err.split("took mode 7: ")[1].splitlines()[0]
        sent = json.loads(sent_json)
        self.assertEqual(set(sent), {"version", "file", "mode", "modeNumber", "port", "product", "bytes", "sent"})
        self.assertEqual((sent["version"], sent["mode"], sent["modeNumber"], sent["port"], sent["product"], sent["bytes"], sent["sent"]),
                         (1, "User Defined", 7, "Tonvela 5S (HK III)", 135, took, True))
        for args in (["--dry-run"], ["-n", "--json"]):
            code, out, err = self.run_cli("--simulate", "send", *args, "shape.vask")
            self.assertEqual(code, 0, err)
            self.assertNotIn("took", err)
            self.assertIn("Would send User Defined (MCP) to Tonvela 5S (HK III) (nothing was sent).", err)
            self.assertEqual(json.loads(out) if "--json" in args else out, dict(sent, sent=False) if "--json" in args else took + "\n")

        # firmware check: one line (or one object) of data, the notes about where it came from beside it.
        url = self.start_server(root="shape-server")
        gone = "http://127.0.0.1:9/"
        self.assertEqual(self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="shape-cache")[0], 0)
        for server, source in ((url, "server"), (gone, "kept")):
            code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", server, cache="shape-cache")
            self.assertEqual(code, 0, err)
            self.assertEqual(out, "Tonvela 5S (Harmek III): newest firmware 1.07, file tonvela_5s_harmek_iii_v1.07.bin\n", source)
            self.assertIn("Kept for use without a connection: Tonvela 5S (Harmek III) firmware 1.07", err)
            code, out, err = self.run_cli("--simulate", "firmware", "check", "-j", "--firmware-url", server, cache="shape-cache")
            self.assertEqual(code, 0, err)
            answer = json.loads(out)
            self.assertEqual(set(answer), {"version", "model", "product", "newest", "file", "from", "fetched", "kept"})
            self.assertEqual((answer["version"], answer["model"], answer["product"], answer["newest"], answer["file"], answer["from"]),
                             (1, "Tonvela 5S (Harmek III)", 135, "1.07", "tonvela_5s_harmek_iii_v1.07.bin", source))
            self.assertEqual(answer["fetched"] is None, source == "server")
            self.assertEqual([(k["version"], k["file"], k["sha256"]) for k in answer["kept"]],
                             [("1.07", "tonvela_5s_harmek_iii_v1.07.bin", hashlib.sha256(bytes(2048)).hexdigest())])

        # firmware write --dry-run: the image read and checked, its blocks and hash printed, nothing asked or sent.
        image = self.write_image(3 * 512 + 1)
        code, out, err = self.run_cli("--simulate", "firmware", "write", image, "--dry-run")
        self.assertEqual(code, 0, err)
        with open(self.path(image), "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(out, "%s: 1537 bytes in 4 blocks of 512, sha256 %s, for Tonvela 5S (HK III) (Tonvela 5S (Harmek III))\n"
                         % (os.path.basename(image), digest))
        self.assertEqual(self.report(err), (0, False, 0))
        code, out, err = self.run_cli("--simulate", "firmware", "write", "-n", "tonvela_5s_harmek_iii_v9.99.bin")
        self.assertEqual((code, out), (1, ""), err)

    def test_the_question_before_a_write_names_another_models_image(self):
        with open(self.path(self.write_image(1024)), "rb") as f:
            content = f.read()
        for name, said in (("tonvela_6s_harmek_iii_v1.09.bin", "The name of tonvela_6s_harmek_iii_v1.09.bin is for the Tonvela 6S "
                                                                "(Harmek III), and this keyboard is a Tonvela 5S (Harmek III). Write"),
                           ("tonvela_5s_harmek_iii_v1.09.bin", "Write tonvela_5s_harmek_iii_v1.09.bin")):
            with open(self.path(name), "wb") as f:
                f.write(content)
            code, out, err, prompt = self.answer_on_terminal(["--simulate", "firmware", "write", name], "n\n")
            self.assertEqual(code, 1, err)
            self.assertTrue(prompt.startswith(said), prompt)
            self.assertIn("upgrade requests: 0", err)

        # --yes writes it, as the name rule allows.
        code, out, err = self.run_cli("--simulate", "firmware", "write", "tonvela_6s_harmek_iii_v1.09.bin", "--yes")
        self.assertEqual(code, 0, err)

    def test_export_saved_writes_the_editors_own_map_and_never_touches_the_settings(self):
        from xml.sax.saxutils import quoteattr
        config = self.path("saved-config")
        folder = os.path.join(config, "Orvik", "Tonsel")
        os.makedirs(folder)
        settings = os.path.join(folder, "Tonsel.conf")
        maps = ('<modes current="User Defined" pid="135"><map mode="User Defined" name="User Defined (MCP)"><controls>'
                '<control id="5" kind="button" type="cc" chan="3" value="61"/></controls></map></modes>')
        readable = '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="modes" val=%s/>\n</PROPERTIES>\n' % quoteattr(maps)
        env = dict(self.env, XDG_CONFIG_HOME=config)

        def export(mode, content):
            if content is None:
                if os.path.exists(settings):
                    os.remove(settings)
            else:
                with open(settings, "w") as f:
                    f.write(content)
            before = sorted(os.listdir(folder))
            done = subprocess.run([CLI, "export", "--saved", mode, "-"], cwd=self.dir, env=env, capture_output=True, text=True,
                                  timeout=60 * SLOWDOWN)
            self.assertEqual(sorted(os.listdir(folder)), before, mode)
            if content is not None:
                with open(settings) as f:
                    self.assertEqual(f.read(), content)
            return done.returncode, done.stdout, done.stderr

        code, out, err = export("User Defined", readable)
        self.assertEqual(code, 0, err)
        self.assertIn('<control id="5" kind="button" type="cc" chan="3" value="61"/>', out)
        self.assertIn("Wrote the saved map of User Defined (MCP) to standard output (from %s)." % settings, err)
        self.assertEqual(self.run_cli("check", "-", stdin=out), (0, "", "The file is read as it stands.\n"))
        code, factory, _ = self.run_cli("export", "User Defined", "-")
        self.assertEqual([l for l in out.splitlines() if 'id="5"' not in l], [l for l in factory.splitlines() if 'id="5"' not in l])

        code, factory, _ = self.run_cli("export", "Cubase", "-")
        for content, note in ((readable, "the editor's settings keep no map of this mode: this is its factory map"),
                              (None, "the editor has kept no settings yet (%s does not exist): this is the factory map" % settings)):
            code, out, err = export("Cubase", content)
            self.assertEqual((code, out), (0, factory), err)
            self.assertIn(note, err)

        code, out, err = export("Cubase", "not settings")
        self.assertEqual((code, out), (1, ""), err)
        self.assertIn("hold no maps that can be read", err)

    def test_files_as_cp_and_the_shell_treat_them(self):
        # "-" is standard output for export and standard input for show and send.
        code, written, err = self.run_cli("export", "0", "-")
        self.assertEqual(code, 0, err)
        self.assertTrue(written.startswith("<?xml"), written)
        code, shown, err = self.run_cli("show", "-", stdin=written)
        self.assertEqual(code, 0, err)
        self.assertIn("Mode: Nuendo (MCP)", shown)
        code, out, err = self.run_cli("--simulate", "send", "-", stdin=written)
        self.assertEqual(code, 0, err)
        self.assertIn("took mode 1: ", err)

        # /dev/stdout is written where it points: a file opened for appending is appended to.
        log = self.path("log.txt")
        with open(log, "w") as f:
            f.write("first\n")
        inode = os.stat(log).st_ino
        done = subprocess.run(["bash", "-c", "'%s' -q export 0 /dev/stdout >> log.txt" % CLI], cwd=self.dir, env=self.env,
                              capture_output=True, text=True, timeout=60 * SLOWDOWN)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(log) as f:
            self.assertEqual(f.read(), "first\n" + written)
        self.assertEqual(os.stat(log).st_ino, inode)

        # A missing folder is not made, also behind a dangling link; a name as long as the
        # file system takes is written.
        os.symlink("gone/deeper/x.vask", self.path("dangling.vask"))
        for name, missing in (("nodir/x.vask", "nodir"), ("dangling.vask", "gone")):
            code, out, err = self.run_cli("export", "1", name)
            self.assertEqual(code, 1, name)
            self.assertIn("does not exist.", err, name)
            self.assertFalse(os.path.exists(self.path(missing)), name)
        long_name = "n" * 250 + ".vask"
        self.assertEqual(self.run_cli("-q", "export", "1", long_name)[:2], (0, ""))
        self.assertTrue(os.path.exists(self.path(long_name)))

        # As an ordinary user: a read-only file is not replaced; a file the user may write in a
        # folder the user may not is written where it is.
        if os.geteuid() != 0 or not os.path.exists("/usr/bin/setpriv"):
            return
        folder = tempfile.mkdtemp(prefix="vask-files-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        os.chmod(folder, 0o755)
        cli = os.path.join(folder, "tonsel-cli")
        shutil.copy(CLI, cli)
        os.chmod(cli, 0o755)
        home = os.path.join(folder, "home")
        os.mkdir(home)
        os.chown(home, 65534, 65534)
        for name, mode in (("keep.vask", 0o444), ("open.vask", 0o644)):
            with open(os.path.join(folder, name), "w") as f:
                f.write("old")
            os.chown(os.path.join(folder, name), 65534, 65534)
            os.chmod(os.path.join(folder, name), mode)

        def as_nobody(name):
            return subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", cli, "-q", "export", "1", name],
                                  cwd=folder, env=dict(self.env, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home),
                                  capture_output=True, text=True, timeout=60 * SLOWDOWN, start_new_session=True)

        done = as_nobody("keep.vask")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("it is read-only.", done.stderr)
        with open(os.path.join(folder, "keep.vask")) as f:
            self.assertEqual(f.read(), "old")

        inode = os.stat(os.path.join(folder, "open.vask")).st_ino
        done = as_nobody("open.vask")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(folder, "open.vask")) as f:
            self.assertIn('mode="Cubase"', f.read())
        self.assertEqual(os.stat(os.path.join(folder, "open.vask")).st_ino, inode)

    def test_bash_completes_commands_options_modes_models_and_ports(self):
        script = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(SERVER)))),
                              "packaging", "tonsel-cli.bash-completion")
        cases = [
            (["po"], ["ports"]),
            (["firmware", ""], ["check", "write"]),
            (["send", "x.vask", "--p"], ["--port"]),
            (["export", "Lo"], ["Logic\\ Pro"]),
            (["send", "x.vask", "-m", "8"], ["8S"]),
            (["--simulate", "send", "x.vask", "--port", "Ton"], ["Tonvela\\ 5S\\ \\(HK\\ III\\)"]),
        ]
        for words, expected in cases:
            line = " ".join(["'%s'" % CLI] + ["'%s'" % w for w in words])
            session = ("source '%s'; complete -p tonsel-cli >/dev/null || exit 3; COMP_WORDS=(%s); COMP_CWORD=%d; "
                       "_tonsel_cli; printf '%%s\\n' \"${COMPREPLY[@]}\"" % (script, line, len(words)))
            done = subprocess.run(["bash", "--norc", "--noprofile", "-i", "-c", session], cwd=self.dir, env=self.env,
                                  capture_output=True, text=True, timeout=60 * SLOWDOWN, start_new_session=True)
            self.assertEqual(done.returncode, 0, (words, done.stderr))
            self.assertEqual(done.stdout.splitlines(), expected, words)

    def test_zsh_and_fish_complete_from_the_same_table(self):
        packaging = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(SERVER)))), "packaging")
        with open(self.path("zz-complete.vask"), "w") as f:
            f.write("<map/>")
        cases = [
            (["po"], ["ports"]),
            (["ch"], ["check"]),
            (["firmware", ""], ["check", "write"]),
            (["send", "x.vask", "--p"], ["--port"]),
            (["send", "x.vask", "--d"], ["--dry-run"]),
            (["export", "Lo"], ["Logic Pro"]),
            (["export", "--saved", "Lo"], ["Logic Pro"]),
            (["send", "x.vask", "-m", "8"], ["8S"]),
            (["--simulate", "send", "x.vask", "--port", "Ton"], ["Tonvela 5S (HK III)"]),
            (["check", "zz-"], ["zz-complete.vask"]),
        ]
        folder = tempfile.mkdtemp(prefix="vask-complete-")
        self.addCleanup(shutil.rmtree, folder)
        os.symlink(os.path.abspath(CLI), os.path.join(folder, "tonsel-cli"))
        env = dict(self.env, PATH=folder + os.pathsep + os.environ["PATH"])
        for words, expected in cases:
            # zsh, interactive: the completion function as compsys runs it, its compadd and _files answering.
            quoted = " ".join("'%s'" % w for w in ["tonsel-cli"] + words)
            session = ("compadd() { [[ $1 == -a ]] && print -rl -- \"${(@P)2}\"; }; _files() { print -rl -- %s*(N); }; "
                       "words=(%s); CURRENT=%d; source '%s'" % (words[-1] or "''", quoted, len(words) + 1,
                                                                os.path.join(packaging, "tonsel-cli.zsh-completion")))
            done = subprocess.run(["zsh", "-f", "-i", "-c", session], cwd=self.dir, env=env, capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL, timeout=60 * SLOWDOWN, start_new_session=True)
            self.assertEqual((done.returncode, done.stdout.splitlines()), (0, expected), (words, done.stderr))

            # fish: its own completion of the command line.
            line = " ".join(["tonsel-cli"] + [w.replace(" ", "\\ ") for w in words])
            done = subprocess.run(["fish", "--no-config", "-c", "source '%s'; complete -C '%s'"
                                   % (os.path.join(packaging, "tonsel-cli.fish-completion"), line)],
                                  cwd=self.dir, env=env, capture_output=True, text=True, timeout=60 * SLOWDOWN,
                                  start_new_session=True)
            self.assertEqual((done.returncode, done.stdout.splitlines()), (0, expected), (words, done.stderr))

    def test_the_development_servers_address_is_checked_on_its_host(self):
        for url in ("http://127.0.0.1:1@elsewhere.example/", "http://127.0.0.1.example:80/", "http://127.0.0.1/",
                    "https://127.0.0.1:443/", "http://localhost:8000/"):
            code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", url)
            self.assertEqual(code, 2, url)
            self.assertIn("--firmware-url is for --simulate", err, url)

        # A redirect to another host is not followed.
        url = self.start_server(root="redirect-server")
        urllib.request.urlopen(url + "__mode/redirect").read()
        code, out, err = self.run_cli("--simulate", "firmware", "check", "--firmware-url", url, cache="redirect-cache")
        self.assertEqual(code, 1, err)
        urllib.request.urlopen(url + "__mode/normal").read()
        log = urllib.request.urlopen(url + "__log").read().decode()
        self.assertIn("/firmware.xml", log)
        self.assertNotIn("/followed/", log)

    def test_mapping_files_are_read_safely_and_what_they_leave_out_is_factory(self):
        folder = self.path("reads")
        os.makedirs(folder, exist_ok=True)
        os.mkfifo(os.path.join(folder, "pipe.vask"))
        os.mkdir(os.path.join(folder, "folder.vask"))
        with open(os.path.join(folder, "page.vask"), "w") as f:
            f.write("<html><body>hi</body></html>")
        with open(os.path.join(folder, "big.vask"), "w") as f:
            f.write('<map mode="Cubase" name="%s"/>' % ("n" * (1024 * 1024)))

        for name, expected in (("pipe.vask", "is not a mapping file: it is a named pipe."),
                               ("folder.vask", "is not a mapping file: it is a folder."),
                               ("page.vask", "is not a mapping file: its root element is <html>."),
                               ("big.vask", "is larger than 1 MiB."),
                               ("missing.vask", "Could not load mapping data: there is no mapping file")):
            for command in (["show"], ["--simulate", "send"]):
                code, out, err = self.run_cli(*command, os.path.join(folder, name), timeout=30)
                self.assertEqual(code, 1, (name, command))
                self.assertIn(expected, err, name)
                self.assertIn(name, err)
                self.assertNotIn("Assertion", err)
                self.assertNotIn("took", out + err)

        # No controls, or one left out: the same as the factory map on screen and on the keyboard.
        def shown_and_sent(path):
            code, shown, err = self.run_cli("show", path)
            self.assertEqual((code, err), (0, ""), path)
            code, out, sent = self.run_cli("--simulate", "send", path)
            self.assertEqual((code, out), (0, ""), path)
            return shown.splitlines()[1:], sent.split("took ")[1]

        for mode, leave_out in (("Cubase", lambda text: '<map mode="Cubase" name="X"/>'),
                                ("User Defined", lambda text: "\n".join(l for l in text.splitlines() if 'id="4"' not in l))):
            factory = os.path.join(folder, mode + ".vask")
            self.assertEqual(self.run_cli("export", mode, factory)[0], 0)
            with open(factory) as f:
                text = f.read()
            partial = os.path.join(folder, mode + "-partial.vask")
            with open(partial, "w") as f:
                f.write(leave_out(text))
            self.assertNotEqual(text, leave_out(text))
            self.assertEqual(shown_and_sent(partial), shown_and_sent(factory), mode)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
