"""tonsel-cli run as a process with its simulated keyboard: what it prints, what it exits with,
and what the simulated keyboard took. Usage: test_cli.py TONSEL_CLI FIRMWARE_SERVER_SCRIPT"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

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
        done = subprocess.run([CLI, *args], cwd=self.dir, env=env, input=stdin, capture_output=True,
                              text=True, timeout=timeout * SLOWDOWN)
        return done.returncode, done.stdout, done.stderr

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_usage_errors_exit_2_and_help_and_version_exit_0(self):
        for args in ([], ["send"], ["export", "6"], ["export", "99", "x.vask"], ["bogus"], ["send", "f.vask", "--model", "7S"],
                     ["ports", "--jsn"], ["--simulate", "firmware", "fly"]):
            code, _, err = self.run_cli(*args)
            self.assertEqual(code, 2, args)
            self.assertTrue(err.strip(), args)

        self.assertEqual(self.run_cli("--help")[0], 0)
        code, out, _ = self.run_cli("send", "--help")
        self.assertEqual(code, 0)
        self.assertIn("send FILE", out)
        code, out, _ = self.run_cli("--version")
        self.assertEqual(code, 0)
        self.assertRegex(out, r"^tonsel-cli \d+\.\d+\n$")

    def test_ports_as_json(self):
        code, out, _ = self.run_cli("--simulate", "4S", "ports", "--json")
        self.assertEqual(code, 0)
        ports = json.loads(out)
        self.assertEqual(ports["outputs"], [{"name": "Tonvela 4S (HK III)", "model": "Tonvela 4S (Harmek III)", "state": "keyboard"}])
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
        self.assertIn("Sent User Defined (MCP) to Tonvela 5S (HK III).", out)
        self.assertIn("The simulated keyboard took mode 7: " + FACTORY + "\n", out)

        # The model from --model goes into the start message; the file is the same.
        code, out, err = self.run_cli("--simulate", "8S", "send", "ud.vask", "--port", "Tonvela 8S (HK III)", "--model", "8S")
        self.assertEqual(code, 0, err)

    def test_a_file_that_is_not_a_mapping_sends_nothing(self):
        with open(self.path("crafted.vask"), "wb") as f:
            f.write(b"\x00\xffnot a mapping <map")

        code, out, err = self.run_cli("--simulate", "send", "crafted.vask")
        self.assertEqual(code, 1)
        self.assertIn('crafted.vask" is not a mapping file: it is not XML', err)
        self.assertNotIn("took", out)

        code, _, err = self.run_cli("send", "crafted.vask", "--port", "Tonvela 5S (HK III)")
        self.assertEqual(code, 1)

    def start_server(self):
        root = self.path("server")
        os.makedirs(os.path.join(root, "fw"), exist_ok=True)
        with open(os.path.join(root, "firmware.xml"), "w") as f:
            f.write('<firmwares><firmware pid="135" name="Tonvela 5S (Harmek III)" version="1.07" '
                    'fw="fw/tonvela_5s_harmek_iii_v1.07.bin"/></firmwares>')
        with open(os.path.join(root, "fw", "tonvela_5s_harmek_iii_v1.07.bin"), "wb") as f:
            f.write(bytes(2048))

        server = subprocess.Popen(["python3", SERVER, "--root", root], stdout=subprocess.PIPE, text=True)
        self.addCleanup(server.kill)
        port = server.stdout.readline().split()[1]
        return "http://127.0.0.1:%s/" % port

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
        self.assertIn("From the catalogue kept on ", out)
        self.assertIn("newest firmware 1.07", out)

    def test_firmware_write_the_newest_then_what_was_kept_and_never_a_damaged_one(self):
        url = self.start_server()
        gone = "http://127.0.0.1:9/"

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="write-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("Downloading firmware 1.07 (tonvela_5s_harmek_iii_v1.07.bin)", out)
        self.assertIn("The simulated keyboard took 4 blocks and was reset; deviations: none", out)

        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", gone, cache="write-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("The firmware server cannot be reached; using Tonvela 5S (Harmek III) firmware 1.07, downloaded on ", out)
        self.assertIn("The simulated keyboard took 4 blocks and was reset; deviations: none", out)

        kept = self.path("write-cache/Orvik/Tonsel/firmware/images/135/tonvela_5s_harmek_iii_v1.07.bin")
        with open(kept, "r+b") as f:
            f.write(b"\x01")
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", gone, cache="write-cache")
        self.assertEqual(code, 1, out + err)
        self.assertIn("was damaged and has been deleted", err)
        self.assertIn("no image has been kept", err)
        self.assertIn("took 0 blocks", out)
        self.assertFalse(os.path.exists(kept))

    def write_image(self, size):
        name = "tonvela_5s_harmek_iii_v1.08.bin"
        with open(self.path(name), "wb") as f:
            f.write(bytes((i * 7) & 0xFF for i in range(size)))
        return name

    def test_firmware_write_to_the_end_and_with_a_block_left_unanswered(self):
        image = self.write_image(3000)

        code, out, err = self.run_cli("--simulate", "firmware", "write", image, "--yes")
        self.assertEqual(code, 0, out + err)
        self.assertIn("Installing...", out)
        self.assertIn("100% (block 6 of 6)", out)
        self.assertIn("The simulated keyboard took 6 blocks and was reset; deviations: none", out)

        code, out, err = self.run_cli("--simulate", "--simulate-fault", "no-block-reply", "firmware", "write", image, "--yes",
                                      timeout=240)
        self.assertEqual(code, 1, out + err)
        self.assertIn("Could not write new firmware", err)
        # The unit is let go of upgrade mode afterwards, as closing the wizard does.
        self.assertIn("The simulated keyboard took 2 blocks and was reset", out)

        # Without --yes it asks, and "no" writes nothing.
        code, out, _ = self.run_cli("--simulate", "firmware", "write", image, stdin="n\n")
        self.assertEqual(code, 1)
        self.assertIn("Nothing was written.", out)
        self.assertIn("took 0 blocks", out)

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
            self.assertIn("took 0 blocks and was not reset", out, case)
            self.assertIn("upgrade requests: 0", out, case)

        # The smallest image is taken, and written.
        folder = self.path("images-smallest")
        os.makedirs(folder, exist_ok=True)
        sized(512)(os.path.join(folder, name))
        code, out, err = self.run_cli("--simulate", "firmware", "write", os.path.join(folder, name), "--yes")
        self.assertEqual(code, 0, out + err)
        self.assertIn("took 1 blocks and was reset; deviations: none", out)

    def test_a_bad_download_is_neither_written_nor_kept(self):
        url = self.start_server()
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="bad-cache")
        self.assertEqual(code, 0, out + err)
        kept = self.path("bad-cache/Orvik/Tonsel/firmware/images/135/tonvela_5s_harmek_iii_v1.07.bin")
        self.assertEqual(os.path.getsize(kept), 2048)

        # The server now answers the image with 25 bytes of text.
        with open(self.path("server/fw/tonvela_5s_harmek_iii_v1.07.bin"), "wb") as f:
            f.write(b"<html>not found</html>\n\n\n")
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", url, cache="bad-cache")
        self.assertEqual(code, 1, out + err)
        self.assertIn('The downloaded firmware "tonvela_5s_harmek_iii_v1.07.bin" is 25 bytes', err)
        self.assertIn("took 0 blocks", out)
        self.assertEqual(os.path.getsize(kept), 2048)

        # Offline, the good kept copy is written.
        code, out, err = self.run_cli("--simulate", "firmware", "write", "--yes", "--firmware-url", "http://127.0.0.1:9/",
                                      cache="bad-cache")
        self.assertEqual(code, 0, out + err)
        self.assertIn("took 4 blocks and was reset; deviations: none", out)

    def test_ctrl_c_stops_between_blocks_and_never_kills_the_write(self):
        image = self.write_image(16 * 512)
        process = subprocess.Popen([CLI, "--simulate", "firmware", "write", image, "--yes"], cwd=self.dir, env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(process.kill)

        # Twice once the blocks are going out: the second only says so again.
        seen = ""
        while "Installing..." not in seen:
            line = process.stdout.readline()
            self.assertTrue(line, "the write never started")
            seen += line

        time.sleep(0.3)
        process.send_signal(signal.SIGINT)
        time.sleep(0.1)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60 * SLOWDOWN)

        self.assertEqual(process.returncode, 1, seen + out + err)
        self.assertEqual(err.count("stops at the next safe point"), 2, err)
        self.assertIn("The write was stopped after block", err)
        taken = int(out.split("The simulated keyboard took ")[1].split()[0])
        self.assertTrue(0 < taken < 16, out)
        self.assertIn("deviations: none", out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
