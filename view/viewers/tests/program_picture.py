"""Runs a macro in the desktop program's command-line mode with rendering, as
the program picture tests of the viewers do, and gives back the picture it
saved."""
import os
import subprocess
import sys

from PIL import Image


def run_macro(program, folder, name, text, preferences="", settings="settings"):
    """Writes TEXT as NAME.tmc in FOLDER and runs it with PROGRAM under the
    offscreen platform, with settings in FOLDER/SETTINGS whose start-up
    settings hold PREFERENCES; returns NAME.png as an RGB image, or ends the
    test with the program's output when it failed or saved nothing."""
    settings = os.path.join(folder, settings)
    os.makedirs(settings, exist_ok=True)
    env = dict(os.environ, TESSARO_SETTINGS_DIR=settings, QT_QPA_PLATFORM="offscreen")
    revision = subprocess.run([program, "--revision"], cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60).stdout.decode().strip()
    with open(os.path.join(settings, "Tessaro2017-Rev%s-StartupSettings.tps" % revision), "w") as f:
        f.write(preferences)
    with open(os.path.join(folder, name + ".tmc"), "w") as f:
        f.write(text)
    done = subprocess.run([program, "-s", "--enable-rendering", name + ".tmc"], cwd=folder, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180)
    output = done.stdout.decode(errors="replace")
    path = os.path.join(folder, name + ".png")
    if done.returncode != 0 or not os.path.exists(path):
        sys.exit("%s: exit %d, no picture:\n%s" % (name, done.returncode, output))
    return Image.open(path).convert("RGB")
