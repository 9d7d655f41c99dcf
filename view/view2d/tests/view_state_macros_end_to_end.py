"""Partial 2D view-state changes from macros of the desktop program: a slice
beyond the structure stops the run with the range message (exit 1), an
unknown key fails the macro check with its "not valid" line (exit 2), and a
valid change runs.

Usage: view_state_macros_end_to_end.py PROGRAM WORKDIR.
"""
import os
import subprocess
import sys

HEAD = """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:MakeEmptyGeometry {
<Domain>
DomainMode VoxelNumber
VoxelLength 1e-06
NX 100
NY 50
NZ 20
OverlapMode OverlapMaterial
<Material>
Name Air
Type Fluid
</Material>
</Domain>
}
"""


def partial(pairs):
    lines = ["Tessaro:SetPartial2dViewStatus {", "NumberOfKeys %d" % len(pairs)]
    for i, (key, value) in enumerate(pairs, 1):
        lines += ["Key%d %s" % (i, key), "Value%d %s" % (i, value)]
    return "\n".join(lines) + "\n}\n"


def run(program, workdir, name, body):
    with open(os.path.join(workdir, name), "w", encoding="utf-8") as f:
        f.write(HEAD + body + "</Macro>\n")
    env = dict(os.environ, TESSARO_SETTINGS_DIR=os.path.join(workdir, "settings"), QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([program, "-s", "--enable-rendering", name], cwd=workdir, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(workdir, "settings"), exist_ok=True)
    failures = []
    cases = [
        ("slice.tmc", partial([("Direction", "1"), ("Slice", "51")]), 1,
         "Slice = 51 but must be between 1 and 50!"),
        ("unknown.tmc", partial([("Slyce", "3")]), 2, 'Key: "Slyce" not valid'),
        ("valid.tmc", partial([("Direction", "1"), ("Slice", "50")]), 0, None),
    ]
    for name, body, code, text in cases:
        got, output = run(program, workdir, name, body)
        if got != code or (text and text not in output):
            failures.append("%s: exit %d (expected %d)\n%s" % (name, got, code, output))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
