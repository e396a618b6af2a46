#!/usr/bin/env python3
"""The block runner of the documentation pages on small pages of its own: which blocks run,
which are refused, that a failing block fails the page and is named, that the blocks share one
shell, and that nothing a page starts outlives the run.

    doc_blocks_test.py RUNNER
"""
import os
import subprocess
import sys
import tempfile

RUNNER = os.path.abspath(sys.argv[1])
problems = []


def run_page(text, folder, *extra, env=None):
    page = os.path.join(folder, "page.md")
    with open(page, "w") as out:
        out.write(text)
    return subprocess.run([sys.executable, RUNNER, "--page", page, "--service", "/bin/true", "--sim", "/bin/true",
                           "--source", folder, *extra], capture_output=True, text=True, timeout=120,
                          env=env or dict(os.environ))


def check(condition, what, done):
    if not condition:
        problems.append(f"{what}\n  exit {done.returncode}\n  stdout: {done.stdout!r}\n  stderr: {done.stderr!r}")


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


SHARED_SHELL = """# A page

```sh
export GREETING=hello; shout() { echo "$1!"; }
```

- In a list, indented:

  ```bash
  test "$(shout "$GREETING")" = "hello!"
  test -d "$WORK" && test "$HOME" != "$ORIGINAL_HOME" && test -z "$DISPLAY"
  test "$PORT" -gt 0 && test "$SIM_PORT" -gt 0 && test "$PORT" != "$SIM_PORT"
  ```

```sh no-run
exit 1
```

```python no-run
raise SystemExit(1)
```
"""

# Each page: (what it shows, text, exit code, texts its output must hold).
CASES = [
    ("blocks share one shell, from the page's own folder; no-run blocks are listed, not run",
     SHARED_SHELL, 0, ["SKIPPED (no-run): block at line 15 (sh no-run)",
                       "SKIPPED (no-run): block at line 19 (python no-run)", "2 shell blocks ran"]),
    ("a block that is neither a shell block nor marked fails the page before anything runs",
     "```sh\ntouch \"$ORIGINAL_HOME/ran\"\n```\n\n```python\nprint(1)\n```\n\n```\nplain\n```\n", 1,
     ["UNMARKED: block at line 5 (python)", "UNMARKED: block at line 9 (no info string)"]),
    ("a failing command fails the page and names its block; later blocks do not run",
     "```sh\ntrue\n```\n\n```sh\necho one\nfalse\necho two\n```\n\n```sh\ntouch \"$ORIGINAL_HOME/ran\"\n```\n", 1,
     ["FAILED: the block at line 5 (sh)", "false"]),
    ("a failure inside a pipeline is a failure",
     "```sh\nfalse | cat\n```\n", 1, ["FAILED: the block at line 1 (sh)"]),
    ("a page without a shell block to run fails", "```sh no-run\ntrue\n```\n", 1, ["no shell block to run"]),
]

with tempfile.TemporaryDirectory(prefix="vkc-doc-blocks-test-") as folder:
    env = dict(os.environ, ORIGINAL_HOME=folder, DISPLAY=":99")
    for what, text, code, texts in CASES:
        done = run_page(text, folder, env=env)
        output = done.stdout + done.stderr
        check(done.returncode == code and all(t in output for t in texts), what, done)
        check(not os.path.exists(os.path.join(folder, "ran")), what + " (a block ran that should not)", done)

    # A process a block leaves in the background is killed with the run.
    pid_file = os.path.join(folder, "pid")
    done = run_page(f"```sh\nsleep 600 >/dev/null 2>&1 & echo $! > {pid_file}\n```\n", folder, env=env)
    check(done.returncode == 0, "a page that leaves a process running", done)
    with open(pid_file) as text:
        left = int(text.read())
    check(process_gone(left), f"the background process {left} outlived the run", done)

if problems:
    print("FAILED:\n" + "\n".join(problems))
    sys.exit(1)
print("the block runner runs, skips, refuses and cleans up as it says")
