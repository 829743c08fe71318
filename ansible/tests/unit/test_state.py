# velkor.corvane.state against the fake corvane-state: the calls it makes,
# the document it hands over, what it returns and how it fails.
import os
from unittest import mock

from harness import FAKE, ModuleCase, warnings

from ansible_collections.velkor.corvane.plugins.modules import state

ROOT = '/srv/bbs'
SHA = 'a' * 64
OMIT = object()  # an option left out of the task
DOCUMENT = b'[set-record mbases.dat]\r\n[Match]\r\nIndex=2\r\n[Fields]\r\nMaxMsgs=1500'
BOATS = {'FileName': 'boats'}
CHANGES = [
    {'record': 2, 'key': BOATS, 'line': 5, 'field': 'MaxMsgs', 'before': '1000', 'after': '1500'},
    {'record': 3, 'key': {'FileName': 'notices', 'Index': '5'}, 'created': True, 'line': 9,
     'field': 'Name', 'after': 'Harbour notices'},
    {'record': 0, 'key': None, 'line': 12, 'field': 'SysPass', 'secret': True},
    {'record': 4, 'key': {'FileName': 'old'}, 'removed': True, 'line': 14, 'field': 'Name',
     'before': 'Old notices'},
]


def plan_answer(changed=True, changes=CHANGES, warnings=(), skipped=(), unmanaged=(),
                file_warnings=(), refusal=None):
    files = [{'file': 'mbases.dat', 'target': ROOT + '/data/mbases.dat', 'refusal': refusal,
              'warnings': list(file_warnings), 'recordsBefore': 3,
              'recordsAfter': 4, 'changedFields': len(changes), 'hiddenBytesChanged': 0,
              'backup': None, 'sha256': None, 'changes': list(changes)}] if changed else []
    return {'json': {'formatVersion': 1, 'action': 'plan' if changed else 'unchanged',
                     'changed': changed, 'requiresStopped': True, 'planSha256': SHA,
                     'transaction': None, 'warnings': list(warnings), 'skipped': list(skipped),
                     'unmanaged': list(unmanaged), 'files': files}}


def applied_answer():
    answer = plan_answer()['json']
    answer.update(action='applied', transaction='B666A90F-54FA-4E30-9D04-E566084BACAD')
    answer['files'][0].update(backup=ROOT + '/backups/corvane-mbases-B666A90F.dat', sha256='b' * 64)
    return {'json': answer}


def refused_answer(message, line):
    refusal = {'formatVersion': 1, 'action': 'refused', 'message': message}
    if line is not None:
        refusal['line'] = line
    return {'rc': 2, 'stderr': 'corvane-state: %s\n' % message, 'json': refusal}


class StateCase(ModuleCase):
    def run_state(self, check_mode=False, diff=False, **args):
        args.setdefault('root', ROOT)
        if 'src' not in args and 'content' not in args:
            args['content'] = DOCUMENT.decode()
        args.setdefault('executable', FAKE)
        args = dict((k, v) for k, v in args.items() if v is not OMIT)
        return self.run_module(state.main, args, check_mode=check_mode, diff=diff)


class PlanAndApplyTest(StateCase):
    def test_check_mode_plans_only(self):
        self.answer(plan_answer())
        result, failed = self.run_state(check_mode=True)
        self.assertFalse(failed, result)
        self.assertTrue(result['changed'])
        self.assertEqual(result['plan']['planSha256'], SHA)
        self.assertEqual((result['transaction'], result['backups']), (None, []))
        self.assertNotIn('apply', result)
        self.assertEqual([c['args'] for c in self.calls()], [[ROOT, '-', '--json']])

    def test_apply_runs_the_plan_it_made(self):
        self.answer(plan_answer(), applied_answer())
        result, failed = self.run_state()
        self.assertFalse(failed, result)
        self.assertTrue(result['changed'])
        self.assertEqual(result['transaction'], 'B666A90F-54FA-4E30-9D04-E566084BACAD')
        self.assertEqual(result['backups'], [ROOT + '/backups/corvane-mbases-B666A90F.dat'])
        self.assertEqual(result['apply']['action'], 'applied')
        self.assertEqual(result['plan']['action'], 'plan')
        calls = self.calls()
        self.assertEqual([c['args'] for c in calls],
                         [[ROOT, '-', '--json'], [ROOT, '-', '--json', '--apply', '--expect-plan', SHA]])
        self.assertEqual([c['document'] for c in calls], [DOCUMENT, DOCUMENT])

    def test_unchanged_plan_is_not_applied(self):
        for check_mode in (False, True):
            with self.subTest(check_mode=check_mode):
                self.answer(plan_answer(changed=False))
                result, failed = self.run_state(check_mode=check_mode)
                self.assertFalse(failed, result)
                self.assertFalse(result['changed'])
                self.assertEqual(len(self.calls()), 1)

    def test_options_reach_both_calls(self):
        cases = [
            (dict(skip_missing=True), ['--skip-missing']),
            (dict(exact=True), ['--exact']),
            (dict(skip_missing=True, exact=True), ['--skip-missing', '--exact']),
        ]
        for options, flags in cases:
            with self.subTest(options=options):
                self.answer(plan_answer(), applied_answer())
                result, failed = self.run_state(**options)
                self.assertFalse(failed, result)
                plan = [ROOT, '-', '--json'] + flags
                self.assertEqual([c['args'] for c in self.calls()],
                                 [plan, plan + ['--apply', '--expect-plan', SHA]])

    def test_relative_root_is_never_read_as_a_word_or_option(self):
        for root, operand in (('export', './export'), ('--json', './--json'), ('/x/y', '/x/y')):
            with self.subTest(root=root):
                self.answer(plan_answer(changed=False))
                self.run_state(root=root)
                self.assertEqual(self.calls()[0]['args'][0], operand)

    def test_program_warnings_become_module_warnings(self):
        warning = ('A corvane-state transaction is open; finish it with corvane-state recover ROOT'
                   ' --apply.')
        self.answer(plan_answer(warnings=[warning], file_warnings=['DataPath names no directory.'],
                                refusal='DAT target must remain inside the root.'))
        self.run_state(check_mode=True)
        self.assertEqual(warnings.get_warning_messages(), (
            warning, 'mbases.dat: DataPath names no directory.',
            'mbases.dat: DAT target must remain inside the root.'))

    def test_skipped_and_unmanaged_are_returned(self):
        skipped = [{'line': 7, 'file': 'mbases.dat', 'field': 'QwkArea', 'value': '3'},
                   {'line': 9, 'file': 'velkor.dat', 'field': 'SysPass', 'secret': True}]
        unmanaged = [{'file': 'archive.dat', 'record': 4,
                      'key': {'Extension': 'LHA', 'OSType': '1'}}]
        self.answer(plan_answer(changed=False, skipped=skipped, unmanaged=unmanaged))
        result, _ = self.run_state(skip_missing=True, exact=True)
        self.assertEqual((result['skipped'], result['unmanaged']), (skipped, unmanaged))


class DocumentTest(StateCase):
    def test_src_bytes_are_handed_over_unchanged(self):
        src = os.path.join(self.scratch, 'node.state')
        document = b'\xef\xbb\xbf' + DOCUMENT + b'\r\n\r\n; no newline at the end'
        with open(src, 'wb') as f:
            f.write(document)
        self.answer(plan_answer(changed=False))
        self.run_state(src=src)
        self.assertEqual(self.calls()[0]['document'], document)

    def test_content_is_handed_over_as_utf8_without_an_added_newline(self):
        content = '[set-config]\n[Fields]\nSysopName=M\u00e5ra Quill\n'
        self.answer(plan_answer(changed=False))
        self.run_state(content=content)
        self.assertEqual(self.calls()[0]['document'], content.encode('utf-8'))

    def test_empty_document_is_planned_from_an_empty_file(self):
        self.answer(plan_answer(changed=False))
        result, failed = self.run_state(content='')
        self.assertFalse(failed, result)
        call = self.calls()[0]
        self.assertNotEqual(call['args'][1], '-')
        self.assertEqual(call['document'], b'')

    def test_document_arguments_are_refused_before_any_call(self):
        src = os.path.join(self.scratch, 'absent.state')
        cases = [
            (dict(src=src, content='x'), 'parameters are mutually exclusive: src|content'),
            (dict(content=OMIT), 'one of the following is required: src, content'),
            (dict(src=src), 'Cannot read src %s: ' % src),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.answer(plan_answer())
                result, failed = self.run_state(**args)
                self.assertTrue(failed)
                self.assertTrue(result['msg'].startswith(message), result['msg'])
                self.assertEqual(self.calls(), [])


class RefusalTest(StateCase):
    def test_plan_refusal_fails_with_the_program_message(self):
        message = 'standard input line 5: MaxMsgs: Numeric field is outside its native storage range.'
        self.answer(refused_answer(message, 5))
        result, failed = self.run_state()
        self.assertTrue(failed)
        self.assertEqual((result['msg'], result['line'], result['rc']), (message, 5, 2))
        self.assertEqual(len(self.calls()), 1)

    def test_apply_refused_when_the_plan_changed(self):
        message = 'The plan is not the one expected; plan again and review it.'
        self.answer(plan_answer(), refused_answer(message, None))
        result, failed = self.run_state()
        self.assertTrue(failed)
        self.assertEqual(result['msg'], message)
        self.assertEqual(len(self.calls()), 2)

    def test_answers_without_json(self):
        cases = [
            ({'rc': 2, 'stdout': '', 'stderr': 'corvane-state: Use corvane-state ROOT STATE.\n'},
             'Use corvane-state ROOT STATE.'),
            ({'rc': 2, 'stdout': 'Action=Plan\r\n', 'stderr': ''},
             'corvane-state ended with status 2 and no message.'),
            ({'rc': 0, 'stdout': 'Action=Plan\r\n'},
             'corvane-state answered without JSON; velkor.corvane needs a corvane-state that'
             ' takes --json.'),
            ({'rc': 0, 'json': {'formatVersion': 2, 'action': 'plan'}},
             'corvane-state answered in JSON format version 2; velkor.corvane reads version 1.'),
        ]
        for answer, message in cases:
            with self.subTest(answer=answer):
                self.answer(answer)
                result, failed = self.run_state()
                self.assertTrue(failed)
                self.assertEqual(result['msg'], message)

    def test_missing_program_on_path(self):
        with mock.patch.dict(os.environ, PATH=self.scratch):
            result, failed = self.run_state(executable=OMIT)
        self.assertTrue(failed)
        self.assertTrue(result['msg'].startswith(
            'Failed to find required executable "corvane-state" in paths: ' + self.scratch + ':'),
            result['msg'])
        self.assertEqual(self.calls(), [])


class DiffTest(StateCase):
    def test_diff_shows_each_field_before_and_after(self):
        self.answer(plan_answer())
        result, _ = self.run_state(check_mode=True, diff=True)
        self.assertEqual(result['diff'], [{
            'before_header': 'mbases.dat', 'after_header': 'mbases.dat',
            'before': 'record 2 (FileName=boats): MaxMsgs=1000\n'
                      'record 0: SysPass=(secret)\n'
                      'record 4 (FileName=old, removed): Name=Old notices\n',
            'after': 'record 2 (FileName=boats): MaxMsgs=1500\n'
                     'record 3 (FileName=notices, Index=5, new): Name=Harbour notices\n'
                     'record 0: SysPass=(secret, changed)\n',
        }])

    def test_a_secret_change_never_shows_a_value(self):
        # Even from a program that wrongly sends the values along.
        leaked = {'record': 0, 'key': None, 'line': 3, 'field': 'SysPass', 'secret': True,
                  'before': 'old-password', 'after': 'new-password'}
        self.answer(plan_answer(changes=[leaked]), in_format=False)
        result, _ = self.run_state(check_mode=True, diff=True)
        text = result['diff'][0]['before'] + result['diff'][0]['after']
        self.assertNotIn('password', text)

    def test_no_diff_unless_asked(self):
        self.answer(plan_answer())
        result, _ = self.run_state(check_mode=True)
        self.assertNotIn('diff', result)
