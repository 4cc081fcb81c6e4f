"""Runs the built quillotone-extract end to end and checks every standard output with Python's own
JSON parser (json.tool), so the output is valid JSON for any reader, not only for ours."""

import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def sketch_bytes(xml):
    text = xml.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(text) + 1) + text + b"\0"


def run(*args):
    done = subprocess.run([TOOL, *args], capture_output=True, timeout=60)
    checked = subprocess.run(["/usr/bin/python3", "-m", "json.tool"], input=done.stdout, capture_output=True)
    check(checked.returncode == 0, f"json.tool refused the output of {args}: {done.stdout!r}")
    check(done.stderr == b"", f"standard error not empty for {args}: {done.stderr!r}")
    check(done.stdout.endswith(b"\n"), f"no final newline for {args}")
    return done.returncode, json.loads(done.stdout) if checked.returncode == 0 else {}


with tempfile.TemporaryDirectory(prefix="quillotone-extract-") as folder:
    xml = (
        '<?xml version="1.0" encoding="UTF-8"?> <Quillotone version="1.0" schema="quillotone-sketch/1" '
        'displayName="Bell&#7; and &#233;t&#233; &#128512; &quot;q&quot; \\ back" tempoBpm="90">'
        '<Notes><Note nn="60" start="0.0" len="1.0" vel="100"><PP t="0.0" p="1.0"/><PP t="1.0" p="0.0"/></Note></Notes>'
        '<States current="1"><State id="1" name="A&#7;"><Notes><Note nn="61"/></Notes></State></States>'
        '<Arrangement fmt="1"><Pattern id="1" name="Main&#9;tab" adopt="1"/>'
        '<Pattern id="2" name="Other"><Notes/></Pattern></Arrangement></Quillotone>'
    )
    path = os.path.join(folder, "song.qo")
    with open(path, "wb") as f:
        f.write(sketch_bytes(xml))
    with open(path, "rb") as f:
        sha = hashlib.sha256(f.read()).hexdigest()

    status, probe = run("probe", path)
    check(status == 0, f"probe status {status}")
    check(probe.get("sha256") == sha, "probe sha256 is not the file's")
    check(probe.get("identity", {}).get("display_name") == 'Bell\x07 and \u00e9t\u00e9 \U0001F600 "q" \\ back',
          f"display name came back as {probe.get('identity', {}).get('display_name')!r}")
    check(probe.get("bpm") == 90.0, "bpm")
    check([p["name"] for p in probe.get("patterns", [])] == ["Main\ttab", "Other"], "pattern names")
    check(probe["patterns"][0]["states"][0]["name"] == "A\x07", "state name")

    cache = os.path.join(folder, "cache root")
    status, first = run("extract", path, "--source-sha256", sha, "--state", "1", "--cache-dir", cache)
    check(status == 0, f"extract status {status}: {first}")
    clip_path = first.get("out", "")
    check(clip_path == os.path.join(cache, "cache", "clips", first.get("clip_sha256", "") + ".qonotes"), "cache path")
    with open(clip_path, "rb") as f:
        clip = f.read()
    check(hashlib.sha256(clip).hexdigest() == first["clip_sha256"], "clip sha256 is not the clip's")
    check(first.get("bytes") == len(clip), "clip byte count")
    check(first.get("notes") == 1 and first.get("state") == 1 and first.get("pattern") == 1, "extract counts")
    check(clip.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'), "clip header")

    status, second = run("extract", path, "--source-sha256", sha.upper(), "--state", "1", "--cache-dir", cache)
    check(status == 0 and second.get("cached") is True and second.get("repaired") is False, "cache hit")

    # Every class of failure is still one valid JSON object with its status.
    status, changed = run("extract", path, "--source-sha256", "0" * 64)
    check(status == 3 and changed.get("code") == "source_changed" and changed.get("source_sha256") == sha,
          f"changed source: {status} {changed}")
    status, unknown = run("extract", path, "--source-sha256", sha, "--pattern", "7")
    check(status == 4 and unknown.get("code") == "unknown_pattern", "unknown pattern")
    status, usage = run()
    check(status == 1 and usage.get("code") == "bad_request", "usage")
    out = os.path.join(folder, "out.qonotes")
    status, _ = run("extract", path, "--source-sha256", sha, "--out", out)
    check(status == 0, "out")
    status, exists = run("extract", path, "--source-sha256", sha, "--out", out)
    check(status == 5 and exists.get("code") == "output_exists", "output exists")
    with open(os.path.join(folder, "bad.qo"), "wb") as f:
        f.write(b"not a sketch at all")
    status, refused = run("probe", os.path.join(folder, "bad.qo"))
    check(status == 2 and refused.get("code") == "refused", "refused")

    # Text after a processing instruction inside an element would send the framework's parser round
    # in circles: the tool must answer at once.
    with open(os.path.join(folder, "pi.qo"), "wb") as f:
        f.write(sketch_bytes('<?xml version="1.0" encoding="UTF-8"?> <Quillotone><Notes><?pi?> text</Notes></Quillotone>'))
    try:
        status, pi = run("probe", os.path.join(folder, "pi.qo"))
        check(status == 2 and pi.get("code") == "refused", f"processing instruction: {status} {pi}")
    except subprocess.TimeoutExpired:
        check(False, "processing instruction: the tool did not return")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
