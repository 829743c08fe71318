#!/usr/bin/env python3
"""corvane-state as the command resource Velkor.Corvane/State, without the engine.

Checks the built resource manifest against the engine's published manifest
schema, then calls every operation exactly as the manifest says (its
executable, args and stdin input, the instance sent as compact JSON) on a
demo installation of each target named, and checks each answer against the
engine's stdout schema of that operation and the manifest's embedded
instance schema (each pending change against corvane-state's --json schema,
schema/corvane-state.schema.json):

  test before set       _inDesiredState false, ["document"] differs, the
                        change listed in pendingChanges: the files and the
                        planSha256 of corvane-state ROOT STATE --json
  set                   refused under another planSha256; under the plan's,
                        a transaction, ["document"] changed
  test after set        _inDesiredState true, nothing differs
  second set            nothing written (the tree's bytes as they were),
                        transaction null, nothing changed
  refused document      status 2, nothing on stdout, the engine's error line
                        and the program's line on stderr, the tree as it was
  refused instance      the same for an instance without a root
  get, export           each answer fed back to test is in the desired state
  path                  the document given as a file differs as ["path"]
  credentials           a document that changes SysPass shows it only as
                        secret; no answer holds a credential's value
  the README's fleet    each resource's properties, on the demo root:
                        test false, set, test true

and the README's configuration document (tests/dsc/fleet.dsc.yaml): parsed,
each resource checked against the engine's schema of a configuration
document's resource instance, its properties against the instance schema.

Usage: harness.py --source DIR --schemas DIR TARGET...  where TARGET is
native=BUILD_DIR or windows=BUILD_DIR (run through scripts/wine-run).
Exits 1 at the first failure, with what was expected and what came.
"""

import argparse
import hashlib
import importlib.metadata
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

IN_DESIRED_STATE = "https://aka.ms/dsc/schemas/v3/resource/properties/inDesiredState.json"
BUNDLE_BASE = "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/"
RESOURCE_TYPE = "Velkor.Corvane/State"
DEMO_PASSWORD = "lantern-42"  # the demo installation's SysPass

CHANGE = "[set-record mbases.dat]\n[Match]\nName=Private email\n[Fields]\nQwkName=MAILQ\n"
REFUSED = "[set-record mbases.dat]\n[Match]\nName=Nowhere\n[Fields]\nQwkName=X\n"
REFUSAL = "document line 1: No record matches; set Create=true to append one."
CREDENTIAL = "[set-record velkor.dat]\n[Fields]\nSysPass=newsecret-9\nBBSName=Fleet Test\n"


class Failure(Exception):
    pass


def check(condition, what, got=None):
    if not condition:
        raise Failure(what + ("" if got is None else f"\n  got: {got!r}"))


def require_jsonschema():
    try:
        import jsonschema  # noqa: F401
        import referencing  # noqa: F401
    except ImportError as error:
        raise Failure(f"python3 {sys.version.split()[0]} has no jsonschema with referencing "
                      f"(4.18 or later): {error}")
    version = importlib.metadata.version("jsonschema")
    major, minor = (int(part) for part in version.split(".")[:2])
    # Debian bookworm's 4.10 does not follow the bundle's $dynamicRef.
    check((major, minor) >= (4, 18), f"jsonschema {version} is older than 4.18")
    print(f"using python3 {sys.version.split()[0]}, jsonschema {version}")


class Schemas:
    def __init__(self, directory, manifest, report_schema_path):
        import jsonschema
        import referencing

        self.manifest_schema = json.loads((directory / "manifest.json").read_text())
        self.stdout = {}
        for operation in ("get", "set", "test", "export"):
            schema = json.loads((directory / "stdout" / f"{operation}.json").read_text())
            self.stdout[operation] = jsonschema.Draft202012Validator(schema)
        canonical = self.manifest_schema["$defs"][
            BUNDLE_BASE + "resource/properties/inDesiredState.json"]
        registry = referencing.Registry().with_resource(
            IN_DESIRED_STATE, referencing.Resource.from_contents(canonical))
        self.instance = jsonschema.Draft202012Validator(
            manifest["schema"]["embedded"], registry=registry)
        # Each pending change is a file of corvane-state --json's plan report.
        report_schema = json.loads(report_schema_path.read_text())
        self.changed_file = jsonschema.Draft202012Validator(
            {"$ref": report_schema["$id"] + "#/$defs/changedFile"},
            registry=referencing.Registry().with_resource(
                report_schema["$id"], referencing.Resource.from_contents(report_schema)))
        export_schema = json.loads((directory / "stdout" / "export.json").read_text())
        self.config_resource = jsonschema.Draft202012Validator(
            export_schema["$defs"][
                "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/config/document.resource.json"],
            registry=referencing.Registry().with_resource(
                export_schema["$id"], referencing.Resource.from_contents(export_schema)))

    def errors(self, validator, value):
        return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}"
                for e in validator.iter_errors(value)]


def check_manifest(schemas, manifest, version):
    import jsonschema

    errors = schemas.errors(jsonschema.Draft202012Validator(schemas.manifest_schema), manifest)
    check(not errors, "the manifest is not valid for the manifest schema", errors)
    check(manifest["type"] == RESOURCE_TYPE, "the manifest's type", manifest["type"])
    check(manifest["version"] == version, f"the manifest's version is the build's {version}",
          manifest["version"])
    check(set(manifest["exitCodes"]) == {"0", "2"}, "exitCodes name 0 and 2", manifest["exitCodes"])
    check(manifest["set"].get("implementsPretest") is True, "set implements its pretest")
    for operation in ("get", "test", "set", "export"):
        check(manifest[operation]["input"] == "stdin", f"{operation} takes stdin")
    print(f"ok manifest: valid for the manifest schema, version {version}")


class Target:
    def __init__(self, name, build, source):
        self.name = name
        self.build = build
        self.runner = [str(source / "scripts" / "wine-run")] if name == "windows" else []
        self.suffix = ".exe" if name == "windows" else ""

    def command(self, executable, args):
        return self.runner + [str(self.build / (executable + self.suffix))] + list(args)

    def root_text(self, path):
        # The Windows build is handed the host path through wine's Z: drive.
        return "Z:" + str(path).replace("/", "\\") if self.name == "windows" else str(path)

    def make_demo(self, path):
        result = subprocess.run(self.command("corvane-make-demo", [self.root_text(path)]),
                                capture_output=True, stdin=subprocess.DEVNULL)
        check(result.returncode == 0, f"{self.name}: corvane-make-demo made no installation",
              result.stderr)


class Answer:
    def __init__(self, result):
        self.status = result.returncode
        self.stdout = result.stdout
        self.stderr = result.stderr
        text = result.stdout.decode("utf-8")
        check(text == "" or text.endswith("\r\n"), "every answer line ends with CR LF", text[-40:])
        self.lines = [json.loads(line) for line in text.split("\r\n")[:-1]]


def run_program(target, program, args):
    result = subprocess.run(target.command(program, args), capture_output=True,
                            stdin=subprocess.DEVNULL)
    check(result.returncode == 0, f"{target.name}: {program} {args}", result.stderr)
    return result.stdout.decode("utf-8")


def run(target, manifest, operation, instance):
    method = manifest[operation]
    # As the engine sends it: compact JSON, no blanks between properties.
    text = json.dumps(instance, separators=(",", ":"))
    result = subprocess.run(target.command(method["executable"], method["args"]),
                            input=text.encode("utf-8"), capture_output=True)
    return Answer(result)


def answered(schemas, target, manifest, operation, instance, lines):
    """The answer of a successful operation, each line checked by the schemas."""
    answer = run(target, manifest, operation, instance)
    label = f"{target.name} {operation}"
    check(answer.status == 0, f"{label}: status 0", (answer.status, answer.stderr))
    check(len(answer.lines) == lines, f"{label}: {lines} JSON lines", answer.lines)
    for line in answer.lines:
        errors = schemas.errors(schemas.stdout[operation], line)
        check(not errors, f"{label}: a line not valid for stdout/{operation}.json", errors)
        if isinstance(line, dict):
            errors = schemas.errors(schemas.instance, line)
            check(not errors, f"{label}: the state is not valid for the instance schema", errors)
            for change in line.get("pendingChanges", []):
                errors = schemas.errors(schemas.changed_file, change)
                check(not errors, f"{label}: a pending change is not a file of the --json plan",
                      errors)
    check(DEMO_PASSWORD.encode() not in answer.stdout, f"{label}: a credential's value is shown")
    return answer.lines


def refused(target, manifest, operation, instance, message):
    answer = run(target, manifest, operation, instance)
    label = f"{target.name} {operation}"
    check(answer.status == 2, f"{label}: refused with status 2", answer.status)
    check(answer.stdout == b"", f"{label}: nothing on standard output", answer.stdout)
    expected = (json.dumps({"error": message}, separators=(",", ":")) + "\r\n" +
                f"corvane-state: {message}\r\n").encode()
    check(answer.stderr == expected, f"{label}: the error lines {expected!r}", answer.stderr)


def snapshot(root):
    return {str(p.relative_to(root)): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(root.rglob("*")) if p.is_file()}


def run_target(schemas, target, manifest, fleet, scratch):
    root = scratch / f"{target.name} root"
    target.make_demo(root)
    r = target.root_text(root)
    desired = {"root": r, "document": CHANGE}

    state, differing = answered(schemas, target, manifest, "test", desired, 2)
    check(state["_inDesiredState"] is False and differing == ["document"],
          "test before set: not in the desired state, document differs", (state, differing))
    changes = state["pendingChanges"]
    check(len(changes) == 1 and changes[0]["file"] == "mbases.dat" and
          changes[0]["changes"][0]["after"] == "MAILQ", "test lists the pending change", changes)
    document_file = scratch / f"{target.name} change.state"
    document_file.write_text(CHANGE)
    plan = json.loads(run_program(target, "corvane-state",
                                  [r, target.root_text(document_file), "--json"]))
    check(changes == plan["files"] and state["planSha256"] == plan["planSha256"],
          "pendingChanges and planSha256 are those of corvane-state ROOT STATE --json",
          (changes, plan))
    print(f"ok {target.name}: test before set: _inDesiredState false, differing {differing}, "
          "the changes and digest of the --json plan")

    refused(target, manifest, "set", dict(desired, planSha256="0" * 64),
            "The plan is not the one expected; plan again and review it.")
    state, changed = answered(schemas, target, manifest, "set",
                              dict(desired, planSha256=plan["planSha256"]), 2)
    check(state["planSha256"] == plan["planSha256"], "set applies the plan of its digest",
          state["planSha256"])
    check(isinstance(state["transaction"], str) and changed == ["document"] and
          state["pendingChanges"] == [] and "_inDesiredState" in state and
          state["_inDesiredState"] is None, "set applies in one transaction", (state, changed))
    print(f"ok {target.name}: set under another digest refused; under the plan's: "
          f"transaction {state['transaction']}, changed {changed}")

    state, differing = answered(schemas, target, manifest, "test", desired, 2)
    check(state["_inDesiredState"] is True and differing == [] and state["pendingChanges"] == [],
          "test after set: in the desired state", (state, differing))
    print(f"ok {target.name}: test after set: _inDesiredState true, differing []")

    before = snapshot(root)
    state, changed = answered(schemas, target, manifest, "set", desired, 2)
    check(state["transaction"] is None and changed == [], "a second set changes nothing",
          (state, changed))
    check(snapshot(root) == before, "a second set leaves every byte as it was")
    print(f"ok {target.name}: second set: transaction null, changed [], no byte written")

    for operation in ("test", "set", "get"):
        refused(target, manifest, operation, {"root": r, "document": REFUSED}, REFUSAL)
    refused(target, manifest, "set", {"document": CHANGE},
            "The instance has no root, the installation's directory.")
    check(snapshot(root) == before, "a refusal leaves every byte as it was")
    print(f"ok {target.name}: refused document and instance: status 2, the error lines, "
          "no byte written")

    (got,) = answered(schemas, target, manifest, "get", desired, 1)
    check("[set-record mbases.dat]" in got["document"] and "QwkName=MAILQ" in got["document"] and
          "_inDesiredState" in got and got["_inDesiredState"] is None,
          "get exports the file the document names, _inDesiredState null", got["document"][:200])
    state, differing = answered(schemas, target, manifest, "test", got, 2)
    check(state["_inDesiredState"] is True and differing == [], "get's state tests in the desired state",
          (differing, state["pendingChanges"]))
    print(f"ok {target.name}: get round-trips through test")

    (exported,) = answered(schemas, target, manifest, "export", {"root": r}, 1)
    check(set(exported) == {"root", "document"} and exported["root"] == r,
          "export gives root and document", sorted(exported))
    state, differing = answered(schemas, target, manifest, "test", exported, 2)
    check(state["_inDesiredState"] is True and differing == [],
          "export's instance tests in the desired state", (differing, state["pendingChanges"]))
    print(f"ok {target.name}: export round-trips through test")

    document_file = scratch / f"{target.name} credential.txt"
    document_file.write_text(CREDENTIAL)
    by_path = {"root": r, "path": target.root_text(document_file)}
    state, differing = answered(schemas, target, manifest, "test", by_path, 2)
    check(differing == ["path"], "a document file differs as path", differing)
    secret = [c for c in state["pendingChanges"][0]["changes"] if c["field"] == "SysPass"]
    check(secret == [{"record": 0, "key": None, "line": 3, "field": "SysPass", "secret": True}],
          "a credential's change shows no value", secret)
    check("newsecret-9" not in json.dumps(state), "the new credential appears nowhere")
    print(f"ok {target.name}: path: differing [path]; SysPass only as secret")

    for resource in fleet["resources"]:
        properties = dict(resource["properties"], root=r)
        state, differing = answered(schemas, target, manifest, "test", properties, 2)
        check(state["_inDesiredState"] is False, f"{resource['name']}: out of the desired state")
        answered(schemas, target, manifest, "set", properties, 2)
        state, differing = answered(schemas, target, manifest, "test", properties, 2)
        check(state["_inDesiredState"] is True and differing == [],
              f"{resource['name']}: in the desired state after set", differing)
        print(f"ok {target.name}: fleet.dsc.yaml's {resource['name']!r} on the demo: "
              "test false, set, test true")


def check_fleet(schemas, path):
    import yaml

    document = yaml.safe_load(path.read_text())
    check(isinstance(document, dict) and isinstance(document.get("resources"), list),
          f"{path.name} is a configuration document with resources")
    for resource in document["resources"]:
        errors = schemas.errors(schemas.config_resource, resource)
        check(not errors, f"{path.name}: a resource instance not valid for the engine's schema",
              errors)
        check(resource["type"] == RESOURCE_TYPE, f"{path.name}: the resource type", resource["type"])
        errors = schemas.errors(schemas.instance, resource["properties"])
        check(not errors, f"{path.name}: properties not valid for the instance schema", errors)
    print(f"ok {path.name}: {len(document['resources'])} resource instance(s) valid")
    return document


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--schemas", type=pathlib.Path, required=True)
    parser.add_argument("targets", nargs="+")
    options = parser.parse_args()
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="corvane-dsc "))
    try:
        require_jsonschema()
        first = pathlib.Path(options.targets[0].split("=", 1)[1])
        manifest = json.loads((first / "corvane-state.dsc.resource.json").read_text())
        version = (first / "corvane-version.txt").read_text().strip()
        schemas = Schemas(options.schemas, manifest,
                          options.source / "schema" / "corvane-state.schema.json")
        check_manifest(schemas, manifest, version)
        fleet = check_fleet(schemas, options.source / "tests" / "dsc" / "fleet.dsc.yaml")
        for spec in options.targets:
            name, build = spec.split("=", 1)
            other = json.loads((pathlib.Path(build) / "corvane-state.dsc.resource.json").read_text())
            check(other == manifest, f"{name}: the same manifest as {first}")
            run_target(schemas, Target(name, pathlib.Path(build), options.source), manifest, fleet,
                       scratch)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("dsc harness: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
