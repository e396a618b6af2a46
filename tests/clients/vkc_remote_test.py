#!/usr/bin/env python3
"""The Python client of the remote interface against a scripted stand-in for the tool: the
bytes each method sends, how it reads and parses the replies (also when they come in pieces),
which failures raise which exception, and what a closed or silent connection does.

    vkc_remote_test.py CLIENT_DIR
"""
import socket
import sys
import threading
import time
import unittest

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else "clients/python")
import vkc_remote  # noqa: E402
from vkc_remote import (Client, CommandNotSupported, ConnectionClosed, ControllerNotConnected,  # noqa: E402
                        OperationFailed, Progress, ProtocolError, ReplyError, ReplyTimeout, WaitTimeout)

CLOSE = object()   # the stand-in closes the connection instead of answering
SILENT = object()  # it reads the request and never answers


class ScriptedTool:
    """Listens on a free port, takes one client and answers each request line (up to its CR)
    with the next item of `replies`: bytes, a list of byte pieces sent one by one, CLOSE or
    SILENT. The request lines it read are in `requests`."""

    def __init__(self, replies):
        self.replies = list(replies)
        self.requests = []
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        connection, _ = self._listener.accept()
        with connection:
            pending = b""
            for reply in self.replies:
                while b"\r" not in pending:
                    chunk = connection.recv(4096)
                    if not chunk:
                        return
                    pending += chunk
                line, pending = pending.split(b"\r", 1)
                self.requests.append(line)
                if reply is CLOSE:
                    return
                if reply is SILENT:
                    while connection.recv(4096):
                        pass
                    return
                for piece in reply if isinstance(reply, list) else [reply]:
                    connection.sendall(piece)
                    time.sleep(0.005)
            while connection.recv(4096):  # keeps the connection until the client closes it
                pass

    def close(self):
        self._listener.close()
        self._thread.join(timeout=5)


class ClientAgainstScriptedTool(unittest.TestCase):
    def talk(self, replies, timeout=5, number_format=vkc_remote.LOCALE):
        tool = ScriptedTool(replies)
        self.addCleanup(tool.close)
        client = Client("127.0.0.1", tool.port, timeout=timeout, number_format=number_format)
        self.addCleanup(client.close)
        return tool, client

    def test_the_point_format_is_asked_for_and_numbers_come_back_as_numbers(self):
        tool, client = self.talk([b">OK\r\n", b">24.99928\r\n", b">-7\r\n", b">Static ON\r\n", b">\r\n",
                                  b">OK|1.5;2|3|4|5|6|7|\r\n", b">OK\r\n", b">OK\r\n", b">OK\r\n"],
                                 number_format=vkc_remote.POINT)
        self.assertEqual(client.number_format, vkc_remote.POINT)
        self.assertEqual(client.get_parameter("a"), 24.99928)
        self.assertEqual(client.get_setting("label_b"), -7)
        self.assertEqual(client.get_setting("label_c"), "Static ON")
        self.assertEqual(client.get_parameter("d"), "")
        self.assertEqual(client.dso_get_all_data()[0], [1.5, 2.0])
        client.set_setting("label_e", 0.1)
        client.write_zrcom_parameter(3000, 1, 31.5)
        client.write_zrcom_parameter(52309, 1, 3)
        self.assertEqual(tool.requests, [b">Number Format|Point", b">Get Parameter|a", b">Get Setting|label_b",
                                         b">Get Setting|label_c", b">Get Parameter|d", b">DSO|GET ALL DATA",
                                         b">Set Setting|label_e|0.1", b">Write ZrComParameter|3000|1|FLOAT|31.5",
                                         b">Write ZrComParameter|52309|1|INT|3"])

    def test_a_tool_that_does_not_know_the_point_format_keeps_its_locale(self):
        tool, client = self.talk([b">Command not supported\r\n", b">24,99928\r\n"], number_format=vkc_remote.POINT)
        self.assertEqual(client.number_format, vkc_remote.LOCALE)
        self.assertEqual(client.get_parameter("a"), "24,99928")
        with self.assertRaises(ValueError):
            client.write_zrcom_parameter(3000, 1, 31.5)

    def test_reconnect_after_a_time_out_asks_for_the_format_again(self):
        first = ScriptedTool([SILENT])
        self.addCleanup(first.close)
        client = Client("127.0.0.1", first.port, timeout=0.3, number_format=vkc_remote.LOCALE)
        self.addCleanup(client.close)
        with self.assertRaises(ReplyTimeout):
            client.is_connected()
        second = ScriptedTool([b">OK\r\n", b">OK\r\n"])
        self.addCleanup(second.close)
        client.port = second.port
        client.wanted_number_format = vkc_remote.POINT
        client.reconnect()
        self.assertTrue(client.is_connected())
        self.assertEqual(second.requests, [b">Number Format|Point", b">Is Connected"])

    def test_each_method_sends_its_request_and_parses_its_reply(self):
        cases = [  # (call, the reply line, the request line it must send, the result)
            (lambda c: c.is_connected(), b">OK\r\n", b">Is Connected", True),
            (lambda c: c.connection_state(), b">Reset is pending\r\n", b">Is Connected", "Reset is pending"),
            (lambda c: c.set_parameter("Operation.CH1 Output Stage.Set Current", 1.5), b">OK\r\n",
             b">Set Parameter|Operation.CH1 Output Stage.Set Current|1.5", None),
            (lambda c: c.set_parameter("ZR.System Settings.Device Type", "a>b"), b">OK\r\n",
             b">Set Parameter|ZR.System Settings.Device Type|a$3Eb", None),
            (lambda c: c.get_parameter("Device Status"), b">Error\r\n", b">Get Parameter|Device Status", "Error"),
            (lambda c: c.get_parameter("Monitor.Error Status.Error Number"), b">\r\n",
             b">Get Parameter|Monitor.Error Status.Error Number", ""),
            (lambda c: c.export_config("/tmp/a b.ini"), b">OK\r\n", b">Export Config|/tmp/a b.ini", None),
            (lambda c: c.import_expert_tmeas(True), b">OK\r\n", b">Import Expert TMeas|Yes", None),
            (lambda c: c.compare_config("/tmp/a.ini"), b">0\r\n", b">Compare Config|/tmp/a.ini", []),
            (lambda c: c.compare_config("/tmp/a.ini"), b">2|label_PAR_TEC1_Set_I|label_PAR_TEC2_Set_I\r\n",
             b">Compare Config|/tmp/a.ini", ["label_PAR_TEC1_Set_I", "label_PAR_TEC2_Set_I"]),
            (lambda c: c.temp_adc_calibration("PT100"), b">OK\r\n",
             b">Temp ADC Calibration|Load Hardware depending Default Settings|PT100", None),
            (lambda c: c.is_flash_ready(), b">No\r\n", b">IsFlashReady", False),
            (lambda c: c.read_zrcom_parameter(52310, 1), b">1.250000E+00\r\n", b">Read ZrComParameter|52310|1", 1.25),
            (lambda c: c.read_zrcom_parameter(102, 1), b">-4711\r\n", b">Read ZrComParameter|102|1", -4711),
            (lambda c: c.get_rdp_level(), b">RDP Level 1\r\n", b">JTAG RDP|Get RDP Level", 1),
            (lambda c: c.set_rdp_level(0), b">OK\r\n", b">JTAG RDP|Set RDP Level|RDP Level 0", None),
            (lambda c: c.dso_get_all_data(), b"\r\n", b">DSO|GET ALL DATA", [[]] * 6),
            (lambda c: c.dso_get_all_data(), b">OK|1,5;2|3|4|5|6|7|\r\n", b">DSO|GET ALL DATA",
             [[1.5, 2.0], [3.0], [4.0], [5.0], [6.0], [7.0]]),
            (lambda c: c.bootloader_status(), b">Idle|0|\r\n", b">Bootloader|Get Status",
             vkc_remote.BootloaderStatus("Idle", 0, "")),
            (lambda c: c.bootloader_status(), b">Error|37|Firmware Update Error. Timeout\r\n", b">Bootloader|Get Status",
             vkc_remote.BootloaderStatus("Error", 37, "Firmware Update Error. Timeout")),
            (lambda c: c.bootloader_status(), b">Running|n/a|\r\n", b">Bootloader|Get Status",
             vkc_remote.BootloaderStatus("Running", None, "")),
            (lambda c: c.lookup_table_status(2), b">Download Successful|100|ramp.csv|10\r\n",
             b">Lookup Table|Get Status|2", vkc_remote.LookupTableStatus("Download Successful", 100, "ramp.csv", 10)),
            (lambda c: c.lookup_table_load("/t/ramp.csv"), b">OK\r\n", b">Lookup Table|Load|/t/ramp.csv", None),
            (lambda c: c.lookup_table_download(1), b">OK\r\n", b">Lookup Table|Download|1", None),
            (lambda c: c.auto_tuning_status(1), b">Error. Check Error Number!|40\r\n", b">Auto Tuning|Get Status|1",
             vkc_remote.AutoTuningStatus("Error. Check Error Number!", 40)),
            (lambda c: c.auto_tuning_results(1), b">" + b"|".join(b"%d" % i for i in range(12)) + b"\r\n",
             b">Auto Tuning|Get Results|1", [str(i) for i in range(12)]),
            (lambda c: c.auto_tuning_copy(2, slow_pi=True), b">OK\r\n", b">Auto Tuning|Copy|2|1", None),
            (lambda c: c.recorder_log_start("/tmp/log.csv"), b">OK\r\n", b">Recorder Log|Start|/tmp/log.csv", None),
            (lambda c: c.bootloader_cancel(), b">OK\r\n", b">Bootloader|Cancel", None),
            (lambda c: c.get_messages(), b">\r\n", b">Get Messages", []),
            (lambda c: c.get_messages(), b">2027-01-04T15:58:01.123 box Write failed. Check it|2027-01-04T15:58:02.000 status OK\r\n",
             b">Get Messages", [vkc_remote.Message("2027-01-04T15:58:01.123", "box", "Write failed. Check it"),
                                 vkc_remote.Message("2027-01-04T15:58:02.000", "status", "OK")]),
        ]
        tool, client = self.talk([reply for _, reply, _, _ in cases])
        for call, reply, request, result in cases:
            with self.subTest(request=request):
                self.assertEqual(call(client), result)
        self.assertEqual(tool.requests, [request for _, _, request, _ in cases])

    def test_failure_replies_raise_by_kind(self):
        cases = [  # (call, reply line, exception class)
            (lambda c: c.write_config(), b">ERROR COM\r\n", ControllerNotConnected),
            (lambda c: c.read_config(), b">WORNG_VERSION_CONNECTED\r\n", ControllerNotConnected),
            (lambda c: c.get_rdp_level(), b">TEC Com Error\r\n", ControllerNotConnected),
            (lambda c: c.lookup_table_status(1), b">Command not supported\r\n", CommandNotSupported),
            (lambda c: c.auto_tuning_start(1), b">Command not supported\r\n", CommandNotSupported),
            (lambda c: c.set_parameter("X", "9e9"), b">Error value out of Range\r\n", ReplyError),
            (lambda c: c.get_parameter("Nope"), b">Error Parameter not supported\r\n", ReplyError),
            (lambda c: c.import_config("/missing.ini"), b">ERROR file does not exist\r\n", ReplyError),
            (lambda c: c.compare_config("/missing.ini"), b">ERROR file does not exist\r\n", ReplyError),
            (lambda c: c.compare_config("/a.ini"), b">2|label_PAR_TEC1_Set_I\r\n", ReplyError),  # one key short
            (lambda c: c.read_zrcom_parameter(1, 1), b">ERROR Exception: field 2 is missing\r\n", ReplyError),
            (lambda c: c.bootloader_start("/x.hex"), b">SeSo Exception: an update is already running\r\n", ReplyError),
            (lambda c: c.set_rdp_level(2), b">Set RDP Level not successful!\r\n", ReplyError),
            (lambda c: c.lookup_table_load("/bad.csv"), b">Error in Field1 Enumeration on Line 3\r\n", ReplyError),
            (lambda c: c.dso_get_all_data(), b">ERROR COM|1|2|3|4|5|6|\r\n", ControllerNotConnected),
            (lambda c: c.auto_tuning_results(1), b">1|2|3\r\n", ReplyError),  # not twelve values
            (lambda c: c.lookup_table_status(1), b">Ready|x|ramp.csv|10\r\n", ReplyError),  # progress no number
            (lambda c: c.write_config(), b">\r\n", ReplyError),  # an empty answer is no "OK"
            (lambda c: c.is_flash_ready(), b"\r\n", ReplyError),  # no sub-reply at all
        ]
        _, client = self.talk([reply for _, reply, _ in cases])
        for call, reply, failure in cases:
            with self.subTest(reply=reply):
                with self.assertRaises(failure) as raised:
                    call(client)
                self.assertIs(type(raised.exception), failure)
                self.assertIn(reply.strip(b"\r\n>").decode()[:9], str(raised.exception))

    def test_a_line_of_sub_requests_gets_its_sub_replies_in_order_even_in_pieces(self):
        pieces = [b">", b"O", b"K<Command not ", b"supported<", b"1", b".5\r", b"\n"]
        tool, client = self.talk([pieces, b">OK\r\n"])
        exchanges = []
        client.on_exchange = lambda line, reply: exchanges.append((line, reply))
        replies = client.request(["Is Connected"], ["Hello"], ["Get Parameter", "Monitor.UniqueId"])
        self.assertEqual(replies, ["OK", "Command not supported", "1.5"])
        self.assertTrue(client.is_connected())  # nothing of the first reply is left over
        self.assertEqual(exchanges, [("Is Connected<Hello<Get Parameter|Monitor.UniqueId", ">OK<Command not supported<1.5"),
                                     ("Is Connected", ">OK")])
        self.assertEqual(tool.requests, [b">Is Connected<Hello<Get Parameter|Monitor.UniqueId", b">Is Connected"])

    def test_fields_the_wire_cannot_carry_are_refused_before_anything_is_sent(self):
        tool, client = self.talk([b">OK\r\n"])
        for fields in (["Get Parameter", "a|b"], ["Get Parameter", "a<b"], ["Export Config", "a>b"],
                       ["Export Config", "/tmp/\u00e4.ini"], ["Export Config", "a\rb"], ["Export Config", "a\nb"], []):
            with self.subTest(fields=fields), self.assertRaises(ValueError):
                client.request(fields)
        with self.assertRaises(ValueError):
            client.request(*[["Is Connected"]] * (vkc_remote.MAX_SUB_REQUESTS + 1))
        self.assertEqual(client.request(*[["Is Connected"]] * 1), ["OK"])
        self.assertEqual(tool.requests, [b">Is Connected"])

    def test_a_closed_connection_raises_and_stays_closed(self):
        _, client = self.talk([b">OK\r\n", CLOSE])
        self.assertTrue(client.is_connected())
        with self.assertRaises(ConnectionClosed):
            client.write_config()
        with self.assertRaises(ConnectionClosed):
            client.is_connected()

    def test_a_reply_that_does_not_come_in_time_raises_and_closes(self):
        _, client = self.talk([SILENT], timeout=0.3)
        with self.assertRaises(ReplyTimeout):
            client.read_config()
        with self.assertRaises(ConnectionClosed):
            client.read_config()

    def test_a_line_without_start_marker_is_a_protocol_error(self):
        _, client = self.talk([b"HTTP/1.1 400 Bad Request\r\n"])
        with self.assertRaises(ProtocolError):
            client.is_connected()

    def test_nothing_listening_raises_connection_closed(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        with self.assertRaises(ConnectionClosed):
            Client("127.0.0.1", port, connect_within=0.3)

    def test_wait_connected_polls_until_ok(self):
        tool, client = self.talk([b">ERROR COM\r\n", b">Reset is pending\r\n", b">OK\r\n"])
        client.wait_connected(timeout=5, interval=0.01)
        self.assertEqual(len(tool.requests), 3)
        _, silent = self.talk([b">ERROR COM\r\n"] * 100)
        with self.assertRaises(WaitTimeout) as raised:
            silent.wait_connected(timeout=0.1, interval=0.01)
        self.assertEqual(raised.exception.last, "ERROR COM")


def looks(*progresses):
    """A progress function that returns the given looks, the last one again and again."""
    queue = list(progresses)
    return lambda: queue.pop(0) if len(queue) > 1 else queue[0]


RUNNING = Progress(40, "Running")
DONE = Progress(100, "Successful", done=True)
FAILED = Progress(37, "Error", failed=True)


class WaitFor(unittest.TestCase):
    def test_outcomes(self):
        cases = [  # (looks, settle, expected result or exception)
            ((RUNNING, RUNNING, DONE), 10, DONE),
            ((RUNNING, FAILED), 10, OperationFailed),
            # The end of an earlier run is not taken for the end of this one ...
            ((DONE, RUNNING, DONE), 10, DONE),
            ((FAILED, RUNNING, DONE), 10, DONE),
            # ... unless it stands for the settling time: the run was too short to be seen.
            ((DONE,), 0.05, DONE),
            ((FAILED,), 0.05, OperationFailed),
            ((RUNNING,), 10, WaitTimeout),
        ]
        for sequence, settle, expected in cases:
            with self.subTest(sequence=[p.text for p in sequence]):
                wait = lambda: Client.wait_for(looks(*sequence), timeout=0.3, interval=0.01, settle=settle)  # noqa: E731
                if isinstance(expected, type):
                    with self.assertRaises(expected):
                        wait()
                else:
                    self.assertEqual(wait(), expected)

    def test_on_progress_sees_each_change_once(self):
        seen = []
        Client.wait_for(looks(Progress(0, "Start"), RUNNING, RUNNING, Progress(80, "Running"), DONE),
                        timeout=5, on_progress=seen.append, interval=0.01)
        self.assertEqual([(p.percent, p.text) for p in seen], [(0, "Start"), (40, "Running"), (80, "Running"),
                                                                (100, "Successful")])


if __name__ == "__main__":
    unittest.main()
