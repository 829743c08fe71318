# velkor.corvane.export against the fake corvane-state: its call, the
# document and release it returns, and its refusal.
from harness import FAKE, ModuleCase

from ansible_collections.velkor.corvane.plugins.modules import export

ROOT = '/srv/bbs'
DOCUMENT = ('# corvane-state document of a 1.12 A49 installation; paths inside it are written'
            ' from %ROOT%\r\n# plan it with: corvane-state ROOT THIS-FILE; apply with --apply\r\n'
            '\r\n[set-record mbases.dat]\r\n[Match]\r\nIndex=2\r\n[Fields]\r\nMaxMsgs=1000\r\n')


class ExportTest(ModuleCase):
    def run_export(self, check_mode=False, **args):
        args.setdefault('root', ROOT)
        args.setdefault('executable', FAKE)
        return self.run_module(export.main, args, check_mode=check_mode)

    def test_arguments(self):
        cases = [
            (dict(), ['export', ROOT]),
            (dict(files=['mbases.dat', 'servers.dat']), ['export', ROOT, 'mbases.dat', 'servers.dat']),
            (dict(without_paths=True), ['export', ROOT, '--without-paths']),
            (dict(root='export'), ['export', './export']),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.answer({'stdout': DOCUMENT})
                result, failed = self.run_export(**args)
                self.assertFalse(failed, result)
                self.assertEqual([c['args'] for c in self.calls()], [expected])

    def test_returns_the_document_unchanged_and_never_changed(self):
        for check_mode in (False, True):
            with self.subTest(check_mode=check_mode):
                self.answer({'stdout': DOCUMENT})
                result, failed = self.run_export(check_mode=check_mode)
                self.assertFalse(failed, result)
                self.assertEqual((result['document'], result['release'], result['changed']),
                                 (DOCUMENT, '1.12 A49', False))

    def test_release_of_other_first_lines(self):
        cases = [
            ('# corvane-state document of an A44 installation; x\r\n', 'A44'),
            ('# corvane-state document of a 1.12 A49 installation\r\n', '1.12 A49'),
            ('[set-config]\r\n', None),
            ('', None),
        ]
        for document, release in cases:
            with self.subTest(document=document):
                self.assertEqual(export.document_release(document), release)

    def test_refusal_fails_with_the_program_message(self):
        message = 'users.dat holds personal data and is not accessible.'
        self.answer({'rc': 2, 'stderr': 'corvane-state: %s\n' % message})
        result, failed = self.run_export(files=['users.dat'])
        self.assertTrue(failed)
        self.assertEqual((result['msg'], result['rc']), (message, 2))
