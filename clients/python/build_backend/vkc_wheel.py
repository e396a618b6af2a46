"""The package's own build backend (PEP 517 and 660), standard library only: it builds the wheel
of the pure-Python package `vkc_remote` without setuptools or wheel, so that
`pip install ./clients/python` works where no package index can be reached.

It reads the name, version, summary, Python requirement and console scripts from
pyproject.toml and packs every file of the package folder.
"""
from __future__ import annotations

import base64
import hashlib
import io
import os
import tarfile
import tomllib
import zipfile
from typing import Optional

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_PACKAGE = "vkc_remote"


def _project() -> dict:
    with open(os.path.join(_ROOT, "pyproject.toml"), "rb") as file:
        return tomllib.load(file)["project"]


def _dist_name(project: dict) -> str:
    return project["name"].replace("-", "_")


def _metadata(project: dict) -> str:
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {project['version']}",
             f"Summary: {project.get('description', '')}"]
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    return "\n".join(lines) + "\n"


def _entry_points(project: dict) -> str:
    scripts = project.get("scripts", {})
    if not scripts:
        return ""
    return "[console_scripts]\n" + "".join(f"{name} = {target}\n" for name, target in scripts.items())


def _package_files() -> list[tuple[str, str]]:
    """(path in the wheel, path on disk) of every file of the package, caches left out."""
    files = []
    folder = os.path.join(_ROOT, _PACKAGE)
    for directory, subdirectories, names in os.walk(folder):
        subdirectories[:] = sorted(d for d in subdirectories if d != "__pycache__")
        for name in sorted(names):
            if name.endswith((".pyc", ".pyo")):
                continue
            disk = os.path.join(directory, name)
            files.append((os.path.relpath(disk, _ROOT).replace(os.sep, "/"), disk))
    return files


def _record_line(path: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def _write_wheel(wheel_directory: str, contents: list[tuple[str, bytes]]) -> str:
    project = _project()
    name = _dist_name(project)
    info = f"{name}-{project['version']}.dist-info"
    wheel_name = f"{name}-{project['version']}-py3-none-any.whl"
    extra = [(f"{info}/METADATA", _metadata(project).encode()),
             (f"{info}/WHEEL", b"Wheel-Version: 1.0\nGenerator: vkc_wheel\nRoot-Is-Purelib: true\nTag: py3-none-any\n")]
    if entry_points := _entry_points(project):
        extra.append((f"{info}/entry_points.txt", entry_points.encode()))
    everything = contents + extra
    record = "\n".join(_record_line(path, data) for path, data in everything) + f"\n{info}/RECORD,,\n"
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in everything:
            wheel.writestr(zipfile.ZipInfo(path, date_time=(2026, 1, 1, 0, 0, 0)), data)
        wheel.writestr(f"{info}/RECORD", record)
    return wheel_name


def get_requires_for_build_wheel(config_settings: Optional[dict] = None) -> list[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[dict] = None) -> list[str]:
    return []


def get_requires_for_build_editable(config_settings: Optional[dict] = None) -> list[str]:
    return []


def build_wheel(wheel_directory: str, config_settings: Optional[dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    contents = []
    for path, disk in _package_files():
        with open(disk, "rb") as file:
            contents.append((path, file.read()))
    return _write_wheel(wheel_directory, contents)


def build_editable(wheel_directory: str, config_settings: Optional[dict] = None,
                   metadata_directory: Optional[str] = None) -> str:
    # A path file puts the source folder on sys.path, so edits take effect at once.
    return _write_wheel(wheel_directory, [(f"{_PACKAGE}_editable.pth", (_ROOT + "\n").encode())])


def build_sdist(sdist_directory: str, config_settings: Optional[dict] = None) -> str:
    project = _project()
    base = f"{_dist_name(project)}-{project['version']}"
    files = [("pyproject.toml", os.path.join(_ROOT, "pyproject.toml")),
             ("build_backend/vkc_wheel.py", os.path.abspath(__file__))] + _package_files()
    archive = f"{base}.tar.gz"
    with tarfile.open(os.path.join(sdist_directory, archive), "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for path, disk in files:
            sdist.add(disk, arcname=f"{base}/{path}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata(project).encode()
        info.size = len(data)
        sdist.addfile(info, io.BytesIO(data))
    return archive
