# Runs a module of velkor.corvane in this process, as ansible-core would run
# it on a host, against the fake corvane-state beside this file.
import atexit
import json
import os
import shutil
import sys
import tempfile
import unittest
from unittest import mock

COLLECTION = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fake-corvane-state')


def _importable_collection():
    """Puts ansible_collections.velkor.corvane, this collection, first on the
    import path, as regular packages so that no installed copy shadows it."""
    top = tempfile.mkdtemp(prefix='velkor-corvane-import-')
    velkor = os.path.join(top, 'ansible_collections', 'velkor')
    os.makedirs(velkor)
    for package in (os.path.dirname(velkor), velkor):
        open(os.path.join(package, '__init__.py'), 'w').close()
    os.symlink(COLLECTION, os.path.join(velkor, 'corvane'))
    sys.path.insert(0, top)
    atexit.register(shutil.rmtree, top, True)
    return top


_IMPORT_TOP = _importable_collection()

from ansible.module_utils import basic  # noqa: E402
from ansible.module_utils.common import warnings  # noqa: E402
from ansible.module_utils.common.text.converters import to_bytes  # noqa: E402


def _format_validator():
    """The validator of corvane-state's JSON Schema that CORVANE_STATE_SCHEMA
    names (scripts/test-ansible names the tree's), or None."""
    path = os.environ.get('CORVANE_STATE_SCHEMA')
    if not path:
        return None
    import jsonschema
    with open(path) as f:
        schema = json.load(f)
    return jsonschema.validators.validator_for(schema)(schema)


_FORMAT = _format_validator()


def check_format(answer):
    """Holds a scripted answer in the program's format (JSON of format
    version 1) to the program's schema, so that the fake answers as the
    program does."""
    if _FORMAT is not None and answer.get('json', {}).get('formatVersion') == 1:
        _FORMAT.validate(answer['json'])


class ModuleExit(Exception):
    def __init__(self, result):
        super().__init__(result)
        self.result = result


class ModuleFail(ModuleExit):
    pass


def _exit_json(module, **result):
    raise ModuleExit(result)


def _fail_json(module, msg, **result):
    raise ModuleFail(dict(result, msg=msg, failed=True))


class ModuleCase(unittest.TestCase):
    """A scratch directory for the fake's answers and calls, and a runner."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix='velkor-corvane-test-')
        self.addCleanup(shutil.rmtree, self.scratch)
        patcher = mock.patch.dict(os.environ, FAKE_CORVANE_DIR=self.scratch)
        patcher.start()
        self.addCleanup(patcher.stop)
        del warnings._global_warnings[:]

    def answer(self, *answers, in_format=True):
        """The fake's answers for the calls to come; the calls so far are
        forgotten. in_format=False: answers the program never gives."""
        for answer in answers:
            if in_format:
                check_format(answer)
        calls = os.path.join(self.scratch, 'calls.json')
        if os.path.exists(calls):
            os.remove(calls)
        with open(os.path.join(self.scratch, 'answers.json'), 'w') as f:
            json.dump(list(answers), f)

    def calls(self):
        path = os.path.join(self.scratch, 'calls.json')
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [dict(args=c['args'],
                         document=None if c['document'] is None else bytes.fromhex(c['document']))
                    for c in json.load(f)]

    def run_module(self, main, args, check_mode=False, diff=False):
        """The module's result and whether it failed."""
        tmpdir = os.path.join(self.scratch, 'module-tmp')
        os.makedirs(tmpdir, exist_ok=True)
        params = dict(args, _ansible_check_mode=check_mode, _ansible_diff=diff,
                      _ansible_tmpdir=tmpdir, _ansible_remote_tmp=tmpdir,
                      _ansible_keep_remote_files=True)
        with mock.patch.object(basic, '_ANSIBLE_ARGS',
                               to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': params}))), \
                mock.patch.object(basic.AnsibleModule, 'exit_json', _exit_json), \
                mock.patch.object(basic.AnsibleModule, 'fail_json', _fail_json):
            try:
                main()
            except ModuleFail as e:
                return e.result, True
            except ModuleExit as e:
                return e.result, False
        self.fail('the module ended without exit_json or fail_json')
