#!/usr/bin/env python3
"""A web page, or any HTTP client, must not be able to drive the remote interface.

Starts the real simulated controller and the real tool (offscreen) on free ports in a scratch
folder, notes the controller's state through a proper remote client, then lets an HTTP client
POST three request lines as plain-text bodies, as a page can with a no-cors fetch and no
preflight: an export to a file, a parameter change written to the controller, and the permanent
read-out protection. Afterwards no file may exist, and the value and the protection level must
be unchanged.

    web_page_attack.py --service vkc-service --sim vkc-sim --client browser|python

Exits 0 when nothing happened, 1 when the attack did harm or the check failed, and 77 (skipped)
when the browser is asked for and not installed.
"""
import argparse
import http.client
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "clients", "python"))
from vkc_remote import Client, RemoteError  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from remote_line import free_port  # noqa: E402

OFFSET = "Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset"
SKIPPED = 77


def controller_state(port):
    """The parameter as the controller has it, and its read-out protection level."""
    with Client("127.0.0.1", port, timeout=20, connect_within=60) as tool:
        tool.wait_connected(60)
        tool.read_config()
        return tool.get_parameter(OFFSET), tool.get_rdp_level()


PAGE = """<!doctype html>
<html><body><pre id="log">running</pre>
<script>
const url = "http://127.0.0.1:%(port)d/";
const bodies = %(bodies)s;
async function send(body) {
  const timeout = new Promise((resolve) => setTimeout(() => resolve("no answer"), 3000));
  const post = fetch(url, {method: "POST", mode: "no-cors", body: body,
                           headers: {"Content-Type": "text/plain"}})
      .then(() => "answered", (e) => "failed: " + e);
  return Promise.race([post, timeout]);
}
(async () => {
  const outcomes = [];
  for (const body of bodies) outcomes.push(await send(body));
  document.getElementById("log").textContent = "posted " + outcomes.length + ": " + outcomes.join("; ");
})();
</script></body></html>
"""


def attack_with_browser(chromium, tool_port, bodies, work):
    """Loads the page in a headless browser; whether the page finished its three requests."""
    page_dir = os.path.join(work, "page")
    os.makedirs(page_dir)
    with open(os.path.join(page_dir, "index.html"), "w") as out:
        out.write(PAGE % {"port": tool_port, "bodies": json.dumps(bodies)})
    handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=page_dir, **k)  # noqa: E731
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    page_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=page_server.serve_forever, daemon=True).start()
    profile = os.path.join(work, "browser-profile")
    os.makedirs(profile)
    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-dev-shm-usage", f"--user-data-dir={profile}", "--virtual-time-budget=20000",
               "--dump-dom", f"http://127.0.0.1:{page_server.server_address[1]}/index.html"]
    # Its own process group, so that the browser's helper processes go with it.
    browser = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        stdout, stderr = browser.communicate(timeout=90)
    except subprocess.TimeoutExpired:
        # A tool that takes the body as a request leaves the page waiting for an HTTP answer;
        # what it did is checked all the same.
        os.killpg(browser.pid, signal.SIGKILL)
        stdout, stderr = browser.communicate()
        print("browser: the page was still waiting for an answer after 90 s")
        return False
    finally:
        page_server.shutdown()
    if "posted 3:" not in stdout:
        raise AssertionError(f"the page did not send its three requests:\n{stdout[-2000:]}\n{stderr[-2000:]}")
    print("browser:", stdout[stdout.find("posted"):].split("<")[0].strip())
    return True


def attack_with_http_client(tool_port, bodies):
    for body in bodies:
        connection = http.client.HTTPConnection("127.0.0.1", tool_port, timeout=5)
        try:
            connection.request("POST", "/", body=body.encode("ascii"), headers={"Content-Type": "text/plain"})
            response = connection.getresponse()
            outcome = f"answered {response.status}"
        except (OSError, http.client.HTTPException) as failure:
            outcome = f"failed: {failure!r}"
        finally:
            connection.close()
        print("http.client:", outcome)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--client", choices=("browser", "python"), required=True)
    args = parser.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if args.client == "browser" and not chromium:
        print("chromium is not installed (scripts/install-packages.sh installs it); skipped")
        return SKIPPED

    work = tempfile.mkdtemp()
    processes = []
    try:
        sim_port, tool_port = free_port(), free_port()
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=os.path.join(work, "home"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   VKC_CONTROLLER_PORT=str(sim_port))
        os.makedirs(env["HOME"])
        with open(os.path.join(work, "sim.log"), "w") as sim_log, open(os.path.join(work, "tool.log"), "w") as tool_log:
            processes.append(subprocess.Popen([args.sim, "--port", str(sim_port)], stdout=sim_log, stderr=subprocess.STDOUT))
            processes.append(subprocess.Popen([args.service, "/IP", "127.0.0.1", "/SeSoTCP_Interface", str(tool_port)],
                                              stdout=tool_log, stderr=subprocess.STDOUT, env=env))
            value, level = controller_state(tool_port)
            print(f"before: {OFFSET} = {value!r}, {level!r}")
            if value == "1.25" or level != 0:
                raise AssertionError("the controller does not start where the check expects it")

            exported = os.path.join(work, "exported.ini")
            bodies = [f">Export Config|{exported}\r",
                      f">Set Parameter|{OFFSET}|1.25<Write Config\r",
                      ">JTAG RDP|Set RDP Level|RDP Level 2\r"]
            finished = True
            if args.client == "browser":
                finished = attack_with_browser(chromium, tool_port, bodies, work)
            else:
                attack_with_http_client(tool_port, bodies)

            after = controller_state(tool_port)
            print(f"after: {OFFSET} = {after[0]!r}, {after[1]!r}")
            harm = []
            if os.path.exists(exported):
                harm.append("the configuration file was written")
            if after[0] != value:
                harm.append(f"the parameter changed to {after[0]!r}")
            if after[1] != level:
                harm.append(f"the read-out protection changed to {after[1]!r}")
            if harm:
                raise AssertionError("; ".join(harm))
            if not finished:
                raise AssertionError("the page did not finish its requests, so they prove nothing")
        print("web page attack: nothing happened")
        return 0
    except (AssertionError, OSError, subprocess.SubprocessError, RemoteError) as failure:
        print(f"web page attack FAILED: {failure}", file=sys.stderr)
        for name in ("tool.log", "sim.log"):
            path = os.path.join(work, name)
            if os.path.exists(path):
                print(f"--- {name}", file=sys.stderr)
                print(open(path).read()[-3000:], file=sys.stderr)
        return 1
    finally:
        for process in processes:
            process.kill()
            process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
