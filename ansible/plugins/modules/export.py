#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The corvane developers
# MIT License (see LICENSE)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: export
short_description: Returns the corvane-state document of a Velkor installation
version_added: 0.6.1
description:
  - Runs C(corvane-state export ROOT) and returns the document it prints, for a playbook to keep
    (in version control, say) or to compare with another node's.
  - Reads only; never reports a change. Credentials are never in the document.
  - Planned on the installation it came from, the document is unchanged (see velkor.corvane.state).
extends_documentation_fragment:
  - velkor.corvane.program
author:
  - The corvane developers
requirements:
  - corvane-state on the managed host
attributes:
  check_mode:
    support: full
    description: The export reads only, so it runs in check mode as well.
  diff_mode:
    support: none
options:
  files:
    description:
      - The DAT files to export, in this order, such as C(mbases.dat).
      - By default velkor.dat and every other catalogued file that holds no personal data.
    type: list
    elements: str
    default: []
  without_paths:
    description:
      - Leaves out the directory fields of velkor.dat (C(--without-paths)), so that the document
        can be applied to another installation that keeps its own directories.
    type: bool
    default: false
seealso:
  - module: velkor.corvane.state
'''

EXAMPLES = r'''
- name: Export the node's configuration
  velkor.corvane.export:
    root: /srv/bbs
  register: node

- name: Keep it on the controller
  ansible.builtin.copy:
    content: "{{ node.document }}"
    dest: "states/{{ inventory_hostname }}.state"
  delegate_to: localhost

- name: The message bases only, without this node's directories
  velkor.corvane.export:
    root: /srv/bbs
    files:
      - mbases.dat
    without_paths: true
'''

RETURN = r'''
document:
  description: The document, exactly as corvane-state prints it (lines end with CR LF).
  returned: success
  type: str
  sample: "# corvane-state document of a 1.12 A49 installation; ...\r\n..."
release:
  description: The installation's release, as the document's first line names it.
  returned: success
  type: str
  sample: 1.12 A49
msg:
  description: The program's message when it refuses the export.
  returned: failure
  type: str
  sample: users.dat holds personal data and is not accessible.
'''

import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.velkor.corvane.plugins.module_utils.corvane_state import (
    PROGRAM_ARGUMENTS, find_program, root_operand, run_program)

# The export's first line: "# corvane-state document of a 1.12 A49 installation; ...".
RELEASE_LINE = re.compile(r'^# corvane-state document of an? (.+?) installation[;\r\n]')


def document_release(document):
    match = RELEASE_LINE.match(document)
    return match.group(1) if match else None


def main():
    module = AnsibleModule(
        argument_spec=dict(
            PROGRAM_ARGUMENTS,
            files=dict(type='list', elements='str', default=[]),
            without_paths=dict(type='bool', default=False),
        ),
        supports_check_mode=True,
    )
    args = [find_program(module), 'export', root_operand(module.params['root'])]
    args += module.params['files']
    if module.params['without_paths']:
        args.append('--without-paths')
    document = run_program(module, args)
    module.exit_json(changed=False, document=document, release=document_release(document))


if __name__ == '__main__':
    main()
