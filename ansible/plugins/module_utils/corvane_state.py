# -*- coding: utf-8 -*-
# Copyright (c) 2026 The corvane developers
# MIT License (see LICENSE)
"""Runs corvane-state for the modules of velkor.corvane and reads its answers.

The program answers a plan or an apply with --json as one JSON object on
standard output; a refusal is status 2, the line "corvane-state: MESSAGE" on
standard error and an object whose action is "refused".
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

from ansible.module_utils.common.text.converters import to_text

PROGRAM = 'corvane-state'
FORMAT_VERSION = 1
NO_JSON = (PROGRAM + ' answered without JSON; velkor.corvane needs a ' + PROGRAM +
           ' that takes --json.')


# The options of every module that runs the program (doc_fragments/program.py).
PROGRAM_ARGUMENTS = dict(
    root=dict(type='path', required=True),
    executable=dict(type='path'),
)


def find_program(module):
    """The executable option, or corvane-state found on PATH."""
    return module.params['executable'] or module.get_bin_path(PROGRAM, required=True)


def root_operand(root):
    """ROOT as an operand the program cannot read as a word or an option:
    a relative root named export, recover or --x is given as ./NAME."""
    return root if os.path.isabs(root) else os.path.join('.', root)


def program_message(stderr, rc):
    """The program's refusal line without its name."""
    prefix = PROGRAM + ': '
    for line in to_text(stderr, errors='surrogate_or_replace').splitlines():
        if line.startswith(prefix):
            return line[len(prefix):]
    text = to_text(stderr, errors='surrogate_or_replace').strip()
    return text or '%s ended with status %d and no message.' % (PROGRAM, rc)


def fail_with_program_message(module, args, rc, stdout, stderr, **facts):
    """Ends the module with the program's own message."""
    module.fail_json(msg=program_message(stderr, rc), rc=rc, cmd=args, stdout=stdout,
                     stderr=stderr, **facts)


def run_program(module, args, data=None):
    """Runs the program; returns its standard output, or fails with its message."""
    rc, stdout, stderr = module.run_command(args, data=data, binary_data=True)
    if rc != 0:
        fail_with_program_message(module, args, rc, stdout, stderr)
    return stdout


def run_json(module, args, data=None):
    """Runs the program with --json and returns its answer, an object of
    format version 1; a refusal fails the module with the program's message
    and, where the program names one, the document line."""
    rc, stdout, stderr = module.run_command(args, data=data, binary_data=True)
    try:
        answer = json.loads(stdout)
    except ValueError:
        answer = None
    if not isinstance(answer, dict):
        if rc != 0:
            fail_with_program_message(module, args, rc, stdout, stderr)
        module.fail_json(msg=NO_JSON, rc=rc, cmd=args, stdout=stdout, stderr=stderr)
    if answer.get('formatVersion') != FORMAT_VERSION:
        module.fail_json(msg='%s answered in JSON format version %s; velkor.corvane reads version %d.'
                         % (PROGRAM, answer.get('formatVersion'), FORMAT_VERSION),
                         rc=rc, cmd=args, stdout=stdout, stderr=stderr)
    if answer.get('action') == 'refused':
        module.fail_json(msg=answer.get('message') or program_message(stderr, rc),
                         line=answer.get('line'), rc=rc, cmd=args, stderr=stderr)
    if rc != 0:
        fail_with_program_message(module, args, rc, stdout, stderr)
    return answer
