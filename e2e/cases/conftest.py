"""The end-to-end cases' fixtures: the program under test, the build's
helpers, the facts file, and rigs (new_rig), each brought up for its case
and torn down with it. The format and gate cases take a row of the format
table (row), one case for each row of the facts file.

Run them through ./run, which puts them in namespaces of their own."""

import contextlib
import os
import re
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
for path in (ROOT / "e2e" / "tools", ROOT / "e2e", ROOT):
    if str(path) not in sys.path:
        sys.path.insert(0, str(path))

import pytest  # noqa: E402

import facts as facts_file  # noqa: E402
import rig  # noqa: E402

# The helpers the rig's own test compiles itself when no build's are named,
# and the library each links.
HELPERS = {"list_wave_devices": "-lwinmm", "tray_probe": "-lshell32", "wave_probe": "-lwinmm"}


def pytest_addoption(parser):
    parser.addoption("--exe", default="", help="the ostrelle.exe the cases run")
    parser.addoption("--tools", default="", help="the build's Windows helpers")
    parser.addoption("--keep", default="", help="keep every rig's folder in KEEP/CASE/TEST")
    parser.addoption("--runs", type=int, default=10, help="times the exit statuses are counted")
    parser.addoption("--shared", action="store_true", help="one rig for all, where it can be")
    parser.addoption("--in-place", action="store_true", help="the shared rig's prefix in place")


def pytest_configure(config):
    if not os.environ.get("RIG_ISOLATED"):
        raise pytest.UsageError("run the cases through e2e/cases/run, which gives them "
                                "namespaces of their own")


def read_facts():
    try:
        return facts_file.read()
    except SystemExit as e:
        raise pytest.UsageError(str(e))


def pytest_generate_tests(metafunc):
    if "row" in metafunc.fixturenames:
        rows = read_facts().formats
        metafunc.parametrize("row", rows, ids=[str(f.row) for f in rows])


@pytest.fixture(scope="session")
def facts():
    return read_facts()


@pytest.fixture(scope="session")
def exe(request):
    path = request.config.getoption("--exe")
    if not path or not Path(path).is_file():
        pytest.fail(f"no program to run: --exe '{path}'")
    return Path(path)


@pytest.fixture(scope="session")
def tools(request, tmp_path_factory):
    """The folder of the build's Windows helpers; without --tools, the rig's
    own probes compiled here with MinGW."""
    given = request.config.getoption("--tools")
    if given:
        return Path(given)
    folder = tmp_path_factory.mktemp("tools")
    for name, library in HELPERS.items():
        built = subprocess.run(["x86_64-w64-mingw32-g++-posix", "-std=c++20", "-O2", "-static",
                                f"-I{ROOT / 'platform'}", f"-I{ROOT / 'e2e' / 'tools'}",
                                str(ROOT / "e2e" / "tools" / f"{name}.cpp"), library,
                                "-o", str(folder / f"{name}.exe")], capture_output=True, text=True)
        if built.returncode != 0:
            pytest.fail(f"could not build {name}.exe:\n{built.stderr}")
    return folder


@pytest.fixture(scope="session")
def runs(request):
    return request.config.getoption("--runs")


def wine_here():
    """Skips the case where this machine cannot run the build's Wine."""
    why = rig.runs_here(rig.wine_loader())
    if why:
        pytest.skip(why)


@pytest.fixture(scope="session")
def shared_rig(request):
    """With --shared, the one rig the cases join where they can."""
    if not request.config.getoption("--shared"):
        yield None
        return
    wine_here()
    keep = request.config.getoption("--keep")
    options = rig.Options(display=True, probe=True, warm=True,
                          in_place=request.config.getoption("--in-place"),
                          keep=str(Path(keep) / "shared-rig") if keep else "")
    try:
        with rig.Rig(options, name="shared-rig") as shared:
            yield shared
    except rig.RigError as e:
        pytest.fail(f"the shared rig could not be brought up: {e}")


@pytest.fixture
def new_rig(request, shared_rig):
    """new_rig(**options): a rig for the case (rig.Options), joined to the
    shared rig where it can be; every rig of the case ends with it."""
    keep = request.config.getoption("--keep")
    test = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.name).strip("_")
    case = getattr(request.config, "case_name", lambda _: None)(request.node.nodeid) or test
    made = []
    with contextlib.ExitStack() as stack:
        def make(**options):
            o = rig.Options(**options)
            if o.wine:
                wine_here()
            if keep:
                o.keep = str(Path(keep) / case / test / (f"rig-{len(made)}" if made else "rig"))
            try:
                r = stack.enter_context(rig.rig_for(o, shared_rig))
            except rig.RigError as e:
                pytest.fail(f"the rig could not be brought up: {e}")
            made.append(r)
            return r
        yield make
