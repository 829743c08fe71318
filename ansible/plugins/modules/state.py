#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The corvane developers
# MIT License (see LICENSE)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: state
short_description: Plans and applies a corvane-state document on a Velkor installation
version_added: 0.6.1
description:
  - Runs C(corvane-state ROOT - --json) with the document on standard input; first a plan, then,
    unless in check mode and only when the plan changes something, the apply of exactly that plan
    (C(--apply --expect-plan) with the plan's digest). What check mode showed is what runs; if the
    installation changed in between, the apply is refused and nothing is written.
  - The apply changes every file the document touches or none of them, with a backup set of each,
    in one transaction. The Velkor system must be stopped for it.
  - Records and fields that the document does not name are left as they are.
extends_documentation_fragment:
  - velkor.corvane.program
author:
  - The corvane developers
requirements:
  - corvane-state with C(--json) on the managed host
attributes:
  check_mode:
    support: full
    description: Check mode runs the plan only and writes nothing.
  diff_mode:
    support: full
    description: Shows, for each file that changes, each field's value before and after.
      A credential shows that it changes, never its value.
options:
  src:
    description:
      - A document file on the managed host.
      - Exactly one of I(src) and I(content) is given.
    type: path
  content:
    description:
      - The document text itself.
      - Exactly one of I(src) and I(content) is given.
      - Not logged, since a document may set a credential.
    type: str
  skip_missing:
    description:
      - Leaves out the fields that this installation's release lacks but another known release
        holds (C(--skip-missing)), each returned in I(skipped).
    type: bool
    default: false
  exact:
    description:
      - Names the records of the files the document names which no block selects
        (C(--exact)), returned in I(unmanaged); the apply is refused while there are any.
    type: bool
    default: false
notes:
  - The program refuses a document with one message, returned as I(msg); a refusal writes
    nothing. An apply whose plan is no longer the one the module made is refused with
    C(The plan is not the one expected; plan again and review it.)
seealso:
  - module: velkor.corvane.export
'''

EXAMPLES = r'''
- name: Plan the node's document (check mode shows what the apply would change)
  velkor.corvane.state:
    root: /srv/bbs
    src: /etc/velkor/node.state
  check_mode: true
  diff: true
  register: node_plan

- name: Apply it
  velkor.corvane.state:
    root: /srv/bbs
    src: /etc/velkor/node.state

- name: A document given in the task
  velkor.corvane.state:
    root: /srv/bbs
    content: |
      [set-record mbases.dat]
      [Match]
      Name=Boating and sailing
      [Fields]
      MaxMsgs=1500

- name: A document exported from an older release
  velkor.corvane.state:
    root: /srv/new-node
    src: /srv/old-node.state
    skip_missing: true
'''

RETURN = r'''
changed:
  description: Whether the document changes the installation (the plan's C(changed)).
  returned: always
  type: bool
plan:
  description:
    - The plan, as C(corvane-state --json) prints it, C(action) being C(plan) or C(unchanged).
    - Its C(files) list each file that changes with its C(changes); a credential's change carries
      C(secret) and no value.
  returned: always
  type: dict
  sample:
    formatVersion: 1
    action: plan
    changed: true
    requiresStopped: true
    planSha256: 2f0c1f0d6b0c5e0ad5b4b8a6f6e3f1c5a9a0c1b2d3e4f5a6b7c8d9e0f1a2b3c4
    transaction: null
    warnings: []
    skipped: []
    unmanaged: []
    files:
      - file: mbases.dat
        target: /srv/bbs/data/mbases.dat
        recordsBefore: 3
        recordsAfter: 3
        changedFields: 1
        hiddenBytesChanged: 0
        backup: null
        sha256: null
        refusal: null
        warnings: []
        changes:
          - record: 2
            key:
              FileName: boats
            line: 6
            field: MaxMsgs
            before: "1000"
            after: "1500"
apply:
  description: The apply's answer (C(action) C(applied)), with each file's backup copy and the
    SHA-256 of its new bytes.
  returned: when the document was applied
  type: dict
transaction:
  description: The id of the apply's transaction, which names its backup sets.
  returned: always; null unless the document was applied
  type: str
  sample: B666A90F-54FA-4E30-9D04-E566084BACAD
backups:
  description: The full path of each changed file's backup copy, in the plan's order.
  returned: always; empty unless the document was applied
  type: list
  elements: str
  sample:
    - /srv/bbs/backups/corvane-mbases-B666A90F-54FA-4E30-9D04-E566084BACAD.dat
skipped:
  description: With I(skip_missing), the fields left out, as the program names them.
  returned: always
  type: list
  elements: dict
unmanaged:
  description: With I(exact), each record (C(file), C(record) counted from 0, C(key) its record
    key or null) of a file the document names which no block selects.
  returned: always
  type: list
  elements: dict
msg:
  description: The program's message when it refuses the document.
  returned: failure
  type: str
  sample: "standard input line 6: MaxMsgs: Numeric field is outside its native storage range."
line:
  description: The document line that the refusal names, if any.
  returned: failure
  type: int
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_bytes, to_native
from ansible_collections.velkor.corvane.plugins.module_utils.corvane_state import (
    PROGRAM_ARGUMENTS, find_program, root_operand, run_json)


def read_document(module):
    """The document's bytes, from src on this host or from content."""
    if module.params['content'] is not None:
        return to_bytes(module.params['content'], errors='surrogate_or_strict')
    try:
        with open(module.params['src'], 'rb') as document:
            return document.read()
    except (IOError, OSError) as e:
        module.fail_json(msg='Cannot read src %s: %s' % (module.params['src'], to_native(e)))


def document_operand(module, document):
    """STATE and the bytes for standard input: '-' with the document, or, for
    an empty one (which run_command cannot write), an empty file."""
    if document:
        return '-', document
    path = os.path.join(module.tmpdir, 'empty.state')
    open(path, 'wb').close()
    return path, None


def plan_args(module, program, state):
    args = [program, root_operand(module.params['root']), state, '--json']
    if module.params['skip_missing']:
        args.append('--skip-missing')
    if module.params['exact']:
        args.append('--exact')
    return args


def change_lines(change):
    """A change's lines for the before and the after side of the diff, the
    record named by its index and its key: a created record has no before,
    a removed one no after, a credential no value on either."""
    notes = ['%s=%s' % field for field in sorted((change.get('key') or {}).items())]
    notes += [word for word, note in (('new', 'created'), ('removed', 'removed')) if change.get(note)]
    label = 'record %s' % change.get('record')
    if notes:
        label += ' (%s)' % ', '.join(notes)
    prefix = '%s: %s=' % (label, change.get('field'))
    if change.get('secret'):
        return prefix + '(secret)', prefix + '(secret, changed)'
    before, after = change.get('before'), change.get('after')
    return (None if before is None else prefix + before,
            None if after is None else prefix + after)


def side_text(lines):
    return ''.join(line + '\n' for line in lines if line is not None)


def plan_diff(plan):
    """Per file that changes, its fields before and after."""
    diff = []
    for changed in plan.get('files', []):
        lines = [change_lines(change) for change in changed.get('changes', [])]
        diff.append(dict(before_header=changed['file'], after_header=changed['file'],
                         before=side_text(before for before, _ in lines),
                         after=side_text(after for _, after in lines)))
    return diff


def plan_warnings(plan):
    """The plan's warnings, then each file's warnings and the refusal its
    apply would meet, after the file's name."""
    warnings = list(plan.get('warnings', []))
    for changed in plan.get('files', []):
        for text in changed.get('warnings', []) + [changed.get('refusal')]:
            if text:
                warnings.append('%s: %s' % (changed['file'], text))
    return warnings


def main():
    module = AnsibleModule(
        argument_spec=dict(
            PROGRAM_ARGUMENTS,
            src=dict(type='path'),
            content=dict(type='str', no_log=True),
            skip_missing=dict(type='bool', default=False),
            exact=dict(type='bool', default=False),
        ),
        mutually_exclusive=[('src', 'content')],
        required_one_of=[('src', 'content')],
        supports_check_mode=True,
    )
    program = find_program(module)
    state, data = document_operand(module, read_document(module))
    args = plan_args(module, program, state)

    plan = run_json(module, args, data)
    for warning in plan_warnings(plan):
        module.warn(warning)
    result = dict(changed=bool(plan.get('changed')), plan=plan, transaction=None, backups=[],
                  skipped=plan.get('skipped', []), unmanaged=plan.get('unmanaged', []))
    if module._diff:
        result['diff'] = plan_diff(plan)

    if result['changed'] and not module.check_mode:
        applied = run_json(module, args + ['--apply', '--expect-plan', plan['planSha256']], data)
        result.update(changed=bool(applied.get('changed')), apply=applied,
                      transaction=applied.get('transaction'),
                      backups=[f['backup'] for f in applied.get('files', []) if f.get('backup')])
    module.exit_json(**result)


if __name__ == '__main__':
    main()
