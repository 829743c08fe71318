# -*- coding: utf-8 -*-
# Copyright (c) 2026 The corvane developers
# MIT License (see LICENSE)

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # The options and attributes of every module that runs corvane-state
    # (module_utils/corvane_state.py, PROGRAM_ARGUMENTS).
    DOCUMENTATION = r'''
options:
  root:
    description:
      - The root directory of the Velkor installation.
    type: path
    required: true
  executable:
    description:
      - The corvane-state program to run.
      - By default C(corvane-state) found on C(PATH).
    type: path
attributes:
  platform:
    platforms: posix
'''
