#!/usr/bin/env python3
"""Plants simple faults in the C++ sources one at a time and runs the ordinary tests on each.

A fault that no test notices shows a place where the tests do not look. Each fault is built
incrementally in a build tree of the runner's own (a copy of the sources, configured once with the
ordinary Linux preset), never in the developer's build folder, and several faults run side by side,
one per tree. See docs/testing.md, "Planted faults".
"""

import argparse
import collections
import concurrent.futures
import difflib
import hashlib
import json
import os
import queue
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import textwrap
import threading
import time

CPP_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.hxx')
DEFAULT_FOLDERS = ('module', 'hosts', 'interface')

CAUGHT = 'caught'
SURVIVED = 'survived'
EQUIVALENT = 'equivalent'
UNCHANGED = 'unchanged'
NO_COMPILE = 'did not compile'
TIMED_OUT = 'timed out'
VERDICTS = (CAUGHT, SURVIVED, EQUIVALENT, UNCHANGED, NO_COMPILE, TIMED_OUT)

# ---------------------------------------------------------------------------------------------
# Lexing. Only as much C++ as the operators need: a token that is misread gives a fault that does
# not compile, which is reported as such, so the lexer errs on the simple side.

PUNCTUATORS = sorted(
    '<=> <<= >>= ->* ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* '
    '{ } [ ] ( ) ; : ? , . + - * / % ^ & | ~ ! = < > #'.split(),
    key=len, reverse=True)
KEYWORDS_NOT_CALLS = {
    'return', 'co_return', 'co_await', 'co_yield', 'throw', 'delete', 'new', 'sizeof', 'alignof',
    'static_assert', 'assert', 'decltype', 'typeid', 'if', 'while', 'for', 'switch', 'case',
    'do', 'else', 'goto', 'using', 'typedef', 'template', 'operator', 'noexcept', 'alignas',
}
GUARD_LEAVERS = {'return', 'throw', 'continue', 'break', 'goto', 'co_return'}


class Token:
    __slots__ = ('kind', 'text', 'start', 'end')

    def __init__(self, kind, text, start, end):
        self.kind, self.text, self.start, self.end = kind, text, start, end

    def __repr__(self):
        return f'{self.kind}:{self.text!r}@{self.start}'


IDENT_RE = re.compile(r'[A-Za-z_][A-Za-z_0-9]*')
NUMBER_RE = re.compile(r"\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.']|'(?=[0-9A-Za-z]))*")
RAW_STRING_RE = re.compile(r'(?:u8|u|U|L)?R"([^()\\ \t\n]{0,16})\(')
STRING_PREFIX_RE = re.compile(r'(?:u8|u|U|L)?["\']')


def tokenize(text):
    """Tokens of `text`, without comments, preprocessor lines, string and character literals
    (those come as one token of kind 'str', never to be changed)."""
    tokens = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == '\n':
            at_line_start = True
            i += 1
            continue
        if c in ' \t\r\f\v':
            i += 1
            continue
        if c == '\\' and text.startswith('\n', i + 1):
            i += 2
            continue
        if c == '#' and at_line_start:
            # A preprocessor line, with its continuations; comments in it end it no later.
            while i < n and text[i] != '\n':
                if text[i] == '\\' and text.startswith('\n', i + 1):
                    i += 2
                    continue
                if text.startswith('/*', i):
                    close = text.find('*/', i + 2)
                    i = n if close < 0 else close + 2
                    continue
                if text.startswith('//', i):
                    break
                i += 1
            continue
        at_line_start = False
        if text.startswith('//', i):
            close = text.find('\n', i)
            i = n if close < 0 else close
            continue
        if text.startswith('/*', i):
            close = text.find('*/', i + 2)
            i = n if close < 0 else close + 2
            continue
        raw = RAW_STRING_RE.match(text, i)
        if raw:
            close = text.find(')' + raw.group(1) + '"', raw.end())
            end = n if close < 0 else close + len(raw.group(1)) + 2
            tokens.append(Token('str', text[i:end], i, end))
            i = end
            continue
        quoted = STRING_PREFIX_RE.match(text, i)
        if quoted:
            quote = text[quoted.end() - 1]
            j = quoted.end()
            while j < n and text[j] != quote and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            end = min(j + 1, n)
            tokens.append(Token('str', text[i:end], i, end))
            i = end
            continue
        number = NUMBER_RE.match(text, i)
        if number:
            tokens.append(Token('num', number.group(), i, number.end()))
            i = number.end()
            continue
        ident = IDENT_RE.match(text, i)
        if ident:
            tokens.append(Token('id', ident.group(), i, ident.end()))
            i = ident.end()
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token('op', p, i, i + len(p)))
                i += len(p)
                break
        else:
            tokens.append(Token('op', c, i, i + 1))
            i += 1
    return tokens


def match_brackets(tokens):
    """Index of the partner of every (), [] and {} token that has one."""
    partner = {}
    stack = []
    for k, t in enumerate(tokens):
        if t.kind != 'op':
            continue
        if t.text in '([{':
            stack.append(k)
        elif t.text in ')]}':
            opener = {')': '(', ']': '[', '}': '{'}[t.text]
            # An unbalanced closer (a macro's half) leaves the stack as it is.
            for depth in range(len(stack) - 1, -1, -1):
                if tokens[stack[depth]].text == opener:
                    partner[stack[depth]] = k
                    partner[k] = stack[depth]
                    del stack[depth:]
                    break
    return partner


def reference(tokens, k):
    """Whether the '&&' at k declares a reference ('T &&)', 'T &&>', 'auto &&...') rather than
    joining two conditions."""
    return (tokens[k].text == '&&' and k + 1 < len(tokens) and
            tokens[k + 1].text in (')', ',', '>', '...', '='))


def template_brackets(tokens):
    """Indices of the '<' and '>' tokens that are template brackets rather than comparisons.

    A '<' after a name opens a template list if a '>' closes it at the same depth before anything
    that cannot stand in a template argument list does."""
    marked = set()
    stops = {';', '{', '}', '&&', '||', '?', '=', '+=', '-=', '|=', '&='}
    for k, t in enumerate(tokens):
        if t.text != '<' or t.kind != 'op' or k == 0:
            continue
        before = tokens[k - 1]
        if before.text == 'operator':
            marked.add(k)
            continue
        if before.kind != 'id':
            continue
        depth, closers = 0, []
        angle = 1
        for j in range(k + 1, len(tokens)):
            u = tokens[j]
            if u.kind != 'op':
                continue
            if u.text in '([':
                depth += 1
            elif u.text in ')]':
                depth -= 1
                if depth < 0:
                    break
            elif depth == 0 and u.text in stops and not reference(tokens, j):
                break
            elif depth == 0 and u.text == '<':
                angle += 1
            elif depth == 0 and u.text in ('>', '>>', '>='):
                closers.append(j)
                angle -= 1 if u.text != '>>' else 2
                if angle <= 0:
                    marked.add(k)
                    marked.update(closers)
                    break
    return marked


# ---------------------------------------------------------------------------------------------
# Faults.


class Fault:
    """One planted fault: text[start:end] becomes `replacement`."""

    def __init__(self, path, text, start, end, replacement, operator):
        self.path = path  # relative to the source root, with '/'
        self.start, self.end, self.replacement, self.operator = start, end, replacement, operator
        self.line = text.count('\n', 0, start) + 1
        first = text.rfind('\n', 0, start) + 1
        last = text.find('\n', end)
        last = len(text) if last < 0 else last
        self.original = text[first:last]
        self.mutated = text[first:start] + replacement + text[end:last]
        self.removed = text[start:end]
        self.verdict = None
        self.caught_by = []
        self.detail = ''
        self.seconds = 0.0

    @property
    def folder(self):
        return os.path.dirname(self.path) or '.'

    @property
    def key(self):
        return (self.path, normalise(self.original), normalise(self.mutated))

    def apply(self, text):
        return text[:self.start] + self.replacement + text[self.end:]

    def diff(self):
        lines = difflib.unified_diff(self.original.splitlines(), self.mutated.splitlines(),
                                     f'a/{self.path}', f'b/{self.path}', n=0, lineterm='')
        body = [l for l in lines if not l.startswith(('---', '+++', '@@'))]
        return '\n'.join([f'@@ {self.path}:{self.line} @@'] + body)

    def describe(self):
        if self.replacement == '{}':
            return f'{self.path}:{self.line} {self.operator}: removed {normalise(self.removed)}'
        return f'{self.path}:{self.line} {self.operator}: {normalise(self.mutated)}'

    def as_dict(self):
        return {
            'file': self.path, 'line': self.line, 'operator': self.operator,
            'original': self.original, 'mutated': self.mutated, 'verdict': self.verdict,
            'caught_by': self.caught_by, 'detail': self.detail, 'seconds': round(self.seconds, 1),
        }


def normalise(snippet):
    return ' '.join(snippet.split())


SWAPS = {
    '<': ('<=', 'relational'), '<=': ('<', 'relational'),
    '>': ('>=', 'relational'), '>=': ('>', 'relational'),
    '==': ('!=', 'equality'), '!=': ('==', 'equality'),
    '&&': ('||', 'logical'), '||': ('&&', 'logical'),
}
INTEGER_RE = re.compile(r"(0[xX][0-9A-Fa-f']+|0[bB][01']+|[0-9][0-9']*)([uUlLzZ]*)$")


def integer_variants(literal):
    """The literal one more and one less, in its own base and with its suffix, or () if it is
    not an integer literal."""
    m = INTEGER_RE.match(literal)
    if not m:
        return ()
    digits, suffix = m.group(1).replace("'", ''), m.group(2)
    if digits[:2] in ('0x', '0X'):
        value, form = int(digits[2:], 16), lambda v: digits[:2] + format(v, 'X' if any(
            ch in 'ABCDEF' for ch in digits[2:]) else 'x')
    elif digits[:2] in ('0b', '0B'):
        value, form = int(digits[2:], 2), lambda v: digits[:2] + format(v, 'b')
    elif len(digits) > 1 and digits[0] == '0':
        value, form = int(digits, 8), lambda v: '0' + format(v, 'o')
    else:
        value, form = int(digits), str
    values = [value + 1] + ([value - 1] if value > 0 else [])
    return tuple(form(v) + suffix for v in values)


def statement_start(tokens, k, partner):
    """Whether a statement may begin at token k: after ';', a brace, 'else', 'do', a label, or
    the parenthesis that closes the head of if/while/for/switch."""
    if k == 0:
        return False
    before = tokens[k - 1]
    if before.text in (';', '{', '}') and before.kind == 'op':
        return True
    if before.text in ('else', 'do') and before.kind == 'id':
        return True
    if before.text == ')' and (k - 1) in partner:
        opener = partner[k - 1]
        head = tokens[opener - 1] if opener > 0 else None
        if head is not None and head.text == 'constexpr' and opener > 1:
            head = tokens[opener - 2]
        return head is not None and head.text in ('if', 'while', 'for', 'switch')
    if before.text == ':' and k >= 2:
        # A label: 'default:', 'public:' or 'case X:'; never the ':' of a conditional.
        if tokens[k - 2].text in ('default', 'public', 'private', 'protected'):
            return True
        for j in range(k - 2, -1, -1):
            u = tokens[j]
            if u.text in (';', '{', '}', '?'):
                return False
            if u.text == 'case':
                return True
    return False


def call_statement_end(tokens, k, partner, templates):
    """If tokens from k form a call whose result is unused ('f(x);', 'a.b(x);', 'a->b(x).c();',
    'ns::f(x);'), the index of its ';', else None."""
    if tokens[k].kind != 'id' or tokens[k].text in KEYWORDS_NOT_CALLS:
        return None
    j = k
    while True:
        if tokens[j].kind != 'id':
            return None
        j += 1
        if j >= len(tokens):
            return None
        if tokens[j].text in ('::', '.', '->'):
            j += 1
            continue
        if tokens[j].text == '<' and j in templates:
            return None  # f<T>(x); is rare and its end is hard to see; leave it
        if tokens[j].text != '(' or j not in partner:
            return None
        j = partner[j] + 1
        if j < len(tokens) and tokens[j].text == ';':
            return j
        if j < len(tokens) and tokens[j].text in ('.', '->'):
            j += 1
            continue
        return None


def condition_span(tokens, open_paren, close_paren):
    """The tokens of the condition inside the parentheses of if/while/switch or the middle part
    of a for: (first, last) indices, or None."""
    inner = list(range(open_paren + 1, close_paren))
    if not inner:
        return None
    depth = 0
    semicolons = []
    for j in inner:
        t = tokens[j]
        if t.text in '([{':
            depth += 1
        elif t.text in ')]}':
            depth -= 1
        elif depth == 0 and t.text == ';':
            semicolons.append(j)
    head = tokens[open_paren - 1].text
    if head == 'constexpr':
        head = tokens[open_paren - 2].text
    if head == 'for':
        if len(semicolons) != 2:
            return None  # a range for has no condition
        first, last = semicolons[0] + 1, semicolons[1] - 1
    elif semicolons:
        first, last = semicolons[-1] + 1, close_paren - 1  # after an init-statement
    else:
        first, last = open_paren + 1, close_paren - 1
    if first > last:
        return None
    depth = 0
    for j in range(first, last + 1):
        t = tokens[j]
        if t.text in '([{':
            depth += 1
        elif t.text in ')]}':
            depth -= 1
        elif depth == 0 and t.text == '=':
            return None  # a declaration or an assignment, not a plain condition
    return first, last


def ternary_condition(tokens, question, partner):
    """The condition of the conditional operator at `question`: (first, last) or None."""
    stops = {';', ',', '=', '+=', '-=', '*=', '/=', '|=', '&=', '?', ':', 'return', 'throw',
             'co_return', '(', '[', '{', '<<=', '>>='}
    j = question - 1
    while j >= 0:
        t = tokens[j]
        if t.text in (')', ']', '}') and j in partner:
            j = partner[j] - 1
            continue
        if t.text in stops:
            break
        j -= 1
    first, last = j + 1, question - 1
    return (first, last) if first <= last else None


def faults_in(path, text):
    """Every fault the operators make in `text`, in order of position."""
    tokens = tokenize(text)
    partner = match_brackets(tokens)
    templates = template_brackets(tokens)
    faults = []

    def add(start, end, replacement, operator):
        if text[start:end] != replacement:
            faults.append(Fault(path, text, start, end, replacement, operator))

    for k, t in enumerate(tokens):
        if t.kind == 'op' and t.text in SWAPS and k not in templates:
            if t.text in ('<', '>') and k > 0 and tokens[k - 1].text == 'operator':
                continue
            if reference(tokens, k):
                continue
            replacement, operator = SWAPS[t.text]
            add(t.start, t.end, replacement, operator)
        elif t.kind == 'num':
            for variant in integer_variants(t.text):
                add(t.start, t.end, variant, 'literal')
        elif (t.kind == 'id' and t.text in ('min', 'max') and k >= 2 and
              tokens[k - 1].text == '::' and tokens[k - 2].text == 'std' and
              k + 1 < len(tokens) and tokens[k + 1].text == '('):
            add(t.start, t.end, 'max' if t.text == 'min' else 'min', 'min/max')
        elif t.kind == 'op' and t.text == '?':
            span = ternary_condition(tokens, k, partner)
            if span:
                first, last = tokens[span[0]].start, tokens[span[1]].end
                for value in ('true', 'false'):
                    add(first, last, value, 'condition')

        if t.kind == 'id' and t.text in ('if', 'while', 'for', 'switch'):
            paren = k + 1
            if paren < len(tokens) and tokens[paren].text == 'constexpr':
                paren += 1
            if paren >= len(tokens) or tokens[paren].text != '(' or paren not in partner:
                continue
            if t.text != 'switch':
                span = condition_span(tokens, paren, partner[paren])
                if span:
                    first, last = tokens[span[0]].start, tokens[span[1]].end
                    for value in ('true', 'false'):
                        add(first, last, value, 'condition')
            if t.text == 'if' and (statement_start(tokens, k, partner) or
                                   (k > 0 and tokens[k - 1].text == 'else')):
                end = guard_end(tokens, partner[paren] + 1, partner)
                if end is not None and not (end + 1 < len(tokens) and
                                            tokens[end + 1].text == 'else'):
                    add(t.start, tokens[end].end, '{}', 'statement')
        if t.kind == 'id' and statement_start(tokens, k, partner):
            end = call_statement_end(tokens, k, partner, templates)
            if end is not None:
                add(t.start, tokens[end].end, '{}', 'statement')
    faults.sort(key=lambda f: (f.start, f.end, f.replacement))
    return faults


def guard_end(tokens, k, partner):
    """If the statement from k is 'return ...;' (or throw, continue, break) alone or in braces,
    the index of its last token, else None."""
    if k >= len(tokens):
        return None
    if tokens[k].text == '{' and k in partner:
        inner_end = simple_leaver_end(tokens, k + 1)
        if inner_end is not None and inner_end + 1 == partner[k]:
            return partner[k]
        return None
    return simple_leaver_end(tokens, k)


def simple_leaver_end(tokens, k):
    if k >= len(tokens) or tokens[k].text not in GUARD_LEAVERS:
        return None
    depth = 0
    for j in range(k + 1, len(tokens)):
        t = tokens[j]
        if t.text in '([{':
            depth += 1
        elif t.text in ')]}':
            depth -= 1
            if depth < 0:
                return None
        elif depth == 0 and t.text == ';':
            return j
    return None


# ---------------------------------------------------------------------------------------------
# Choosing files and lines.


def source_files(root, paths):
    found = []
    for p in paths:
        full = os.path.normpath(os.path.join(root, p))
        if not full.startswith(root + os.sep) and full != root:
            sys.exit(f'mutate: {p} is outside {root}')
        if os.path.isfile(full):
            found.append(full)
        elif os.path.isdir(full):
            for d, dirs, files in os.walk(full):
                dirs[:] = sorted(x for x in dirs if not x.startswith(('.', 'build')))
                found += [os.path.join(d, f) for f in sorted(files) if f.endswith(CPP_SUFFIXES)]
        else:
            sys.exit(f'mutate: no such file or folder: {p}')
    return sorted({os.path.relpath(f, root).replace(os.sep, '/') for f in found})


def changed_lines(root, base, paths):
    """{file: set of line numbers} of the lines added or changed since `base`, working tree
    included."""
    out = run_text(['git', 'diff', '--no-color', '--no-ext-diff', '-U0', base, '--'] +
                   (paths or ['.']), cwd=root)
    changed = collections.defaultdict(set)
    current = None
    for line in out.splitlines():
        if line.startswith('+++ '):
            name = line[4:]
            current = name[2:] if name.startswith('b/') else None
            if current and not current.endswith(CPP_SUFFIXES):
                current = None
        elif line.startswith('@@') and current:
            m = re.match(r'@@ -\S+ \+(\d+)(?:,(\d+))? @@', line)
            first, count = int(m.group(1)), int(m.group(2) or '1')
            changed[current].update(range(first, first + count))
    return changed


def run_text(cmd, cwd):
    result = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'mutate: {" ".join(cmd)} failed:\n{result.stderr}')
    return result.stdout


def read_source(path):
    # Latin-1 maps every byte to one character, so offsets stay byte offsets and any file reads.
    with open(path, encoding='latin-1', newline='') as f:
        return f.read()


def write_source(path, text):
    with open(path, 'w', encoding='latin-1', newline='') as f:
        f.write(text)


def collect_faults(root, args):
    paths = args.paths
    if args.diff:
        changed = changed_lines(root, args.diff, paths)
        files = sorted(changed)
    else:
        changed = None
        files = source_files(root, paths or [p for p in DEFAULT_FOLDERS
                                             if os.path.isdir(os.path.join(root, p))])
    faults = []
    for rel in files:
        full = os.path.join(root, rel)
        if not os.path.isfile(full):
            continue
        text = read_source(full)
        for f in faults_in(rel, text):
            if changed is not None:
                last = f.line + f.original.count('\n')
                if not changed[rel].intersection(range(f.line, last + 1)):
                    continue
            faults.append(f)
    if args.operators:
        wanted = set(args.operators.split(','))
        faults = [f for f in faults if f.operator in wanted]
    if args.again:
        faults = faults_to_try_again(faults, args.again)
    if args.sample is not None and args.sample < len(faults):
        # Run in the order drawn, not by file: a run stopped early has then still reached every
        # file, and what it judged is a fair part of the sample.
        faults = sample_reaching_every_file(faults, args.sample, random.Random(args.seed))
    return faults


def faults_to_try_again(faults, report):
    # The faults a report saw survive (or time out), found by their file and line texts, so that
    # they are found wherever tests and fixes since then have moved the lines.
    # Where several lines give the same texts (a `return 0;` in each case of a switch), the one
    # nearest the reported line is taken.
    with open(report) as f:
        wanted = [((d['file'], normalise(d['original']), normalise(d['mutated'])), d['line'])
                  for d in json.load(f)['faults'] if d['verdict'] in (SURVIVED, TIMED_OUT)]
    by_key = collections.defaultdict(list)
    for f in faults:
        by_key[f.key].append(f)
    chosen = {id(min(by_key[key], key=lambda f: abs(f.line - line))): None
              for key, line in wanted if by_key[key]}
    return [f for f in faults if id(f) in chosen]


def sample_reaching_every_file(faults, count, rng):
    # A plain random sample of a few hundred leaves out the small files, and a small file's one
    # guard can matter as much as a large file's hundred; so one fault a file first (while the
    # count allows), the rest drawn from all that are left.
    by_file = collections.OrderedDict()
    for f in faults:
        by_file.setdefault(f.path, []).append(f)
    files = list(by_file)
    rng.shuffle(files)
    chosen = [rng.choice(by_file[path]) for path in files[:count]]
    taken = set(map(id, chosen))
    rest = [f for f in faults if id(f) not in taken]
    return chosen + rng.sample(rest, count - len(chosen))


# ---------------------------------------------------------------------------------------------
# Known equivalent faults.


def read_equivalents(path):
    """{(file, original, mutated): reason} from the list of known equivalent faults.

    An entry is a file name on a line of its own, then '- ' and the original line(s), '+ ' and the
    faulty line(s), and 'why: ' with the reason; lines may be indented, '#' starts a comment."""
    known = {}
    if not os.path.exists(path):
        return known
    entry = {}

    def finish(lineno):
        if not entry:
            return
        missing = [k for k in ('file', '-', '+', 'why') if not entry.get(k)]
        if missing:
            sys.exit(f'mutate: {path}:{lineno}: entry lacks {", ".join(missing)}')
        known[(entry['file'], normalise(entry['-']), normalise(entry['+']))] = entry['why']
        entry.clear()

    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    for lineno, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        if line.startswith(('- ', '+ ')) or line in ('-', '+'):
            side = line[0]
            entry[side] = (entry.get(side, '') + ' ' + line[2:]).strip()
        elif line.startswith('why:'):
            entry['why'] = (entry.get('why', '') + ' ' + line[4:].strip()).strip()
        elif not raw[:1].isspace():
            finish(lineno)
            entry['file'] = line
        else:
            sys.exit(f'mutate: {path}:{lineno}: cannot read "{line}"')
    finish(len(lines))
    return known


def equivalent_entry(fault):
    return textwrap.dedent(f'''\
        {fault.path}
          - {normalise(fault.original)}
          + {normalise(fault.mutated)}
          why: ''')


# ---------------------------------------------------------------------------------------------
# Running: the worker trees and the fault's build and test run.

# /dev as a test run sees it as root: a fresh read-only tmpfs with only the harmless nodes, so that
# no fault can replace a device with a file or write to a disk or loop device.
SANDBOX_SCRIPT = r'''
set -e
mount -t tmpfs -o mode=755,size=64k sort-mutate-dev /dev
mknod -m 666 /dev/null c 1 3
mknod -m 666 /dev/zero c 1 5
mknod -m 666 /dev/full c 1 7
mknod -m 666 /dev/random c 1 8
mknod -m 666 /dev/urandom c 1 9
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mkdir /dev/shm
mount -t tmpfs -o mode=1777,size=64m sort-mutate-shm /dev/shm
mount -o remount,bind,ro /dev
if [ -w /dev ] || ! [ -c /dev/null ]; then
  echo "mutate: /dev is not read-only inside the namespace" >&2
  exit 97
fi
exec "$@"
'''
SANDBOX_BROKEN = 97


def sandboxed(cmd, allow_root_dev):
    if os.geteuid() != 0 or allow_root_dev:
        return cmd
    return ['unshare', '--mount', '--propagation', 'private', 'sh', '-c', SANDBOX_SCRIPT,
            'sandbox'] + cmd


def check_sandbox(allow_root_dev):
    """Refuses to go on as root unless a test run sees a read-only /dev."""
    if os.geteuid() != 0:
        return 'not root: tests run as this user'
    if allow_root_dev:
        return 'root, /dev left writable (--allow-root-dev)'
    # Asks, without writing anything, whether /dev could be written and whether disks show.
    probe = sandboxed(['sh', '-c', '! [ -w /dev ] && [ -c /dev/null ] && [ -c /dev/full ] && '
                       '! ls /dev | grep -qE "^(sd|vd|nvme|loop|xvd|mmcblk)"'], False)
    result = subprocess.run(probe, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit('mutate: running as root, and a private read-only /dev could not be made '
                 f'({result.stderr.strip() or "probe failed"}); pass --allow-root-dev to run '
                 'anyway')
    return 'root: each test run sees a private read-only /dev'


def devices_intact():
    return all(stat.S_ISCHR(os.lstat(p).st_mode) for p in ('/dev/null', '/dev/full'))


def run_limited(cmd, cwd, timeout, log):
    """Runs cmd in a process group of its own; (returncode or None on timeout, output)."""
    with open(log, 'w+', encoding='utf-8', errors='replace') as out:
        proc = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            code = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
            code = None
        out.seek(0)
        return code, out.read()


# One line per finished test: "3/80 Test #12: name ........***Failed    0.01 sec", or
# "***Timeout", "***Exception: SegFault".
FAILED_LINE_RE = re.compile(r'Test\s+#\d+:\s+(\S+)\s+\.*\s*\*+\s*(\S+)')


def failed_tests(output):
    """[(test name, how it failed)] from ctest's output."""
    found = collections.OrderedDict()
    for line in output.splitlines():
        m = FAILED_LINE_RE.search(line)
        if m:
            found.setdefault(m.group(1), m.group(2))
    return list(found.items())


class Tree:
    """A worker's copy of the sources and its build tree."""

    def __init__(self, root, work, index, args):
        self.root = root
        self.dir = os.path.join(work, f'tree{index}')
        self.src = os.path.join(self.dir, 'src')
        self.build = os.path.join(self.dir, 'build')
        self.args = args
        self.logs = os.path.join(work, 'logs')
        self.objects = {}

    def sync(self, files):
        """Makes src hold exactly the developer's files; a copy that differs (say a fault left by
        a run that was stopped) gets the new content and a new time, so the build redoes it."""
        os.makedirs(self.src, exist_ok=True)
        wanted = set(files)
        for rel in files:
            a, b = os.path.join(self.root, rel), os.path.join(self.src, rel)
            if os.path.islink(a):
                target = os.readlink(a)
                if not (os.path.islink(b) and os.readlink(b) == target):
                    if os.path.lexists(b):
                        os.remove(b)
                    os.makedirs(os.path.dirname(b), exist_ok=True)
                    os.symlink(target, b)
                continue
            if os.path.isfile(b) and not os.path.islink(b) and same_content(a, b):
                continue
            os.makedirs(os.path.dirname(b), exist_ok=True)
            if os.path.lexists(b):
                os.remove(b)
            shutil.copy2(a, b)
            os.utime(b)
        for d, dirs, names in os.walk(self.src):
            for name in names:
                rel = os.path.relpath(os.path.join(d, name), self.src).replace(os.sep, '/')
                if rel not in wanted:
                    os.remove(os.path.join(d, name))

    def configure(self):
        if os.path.exists(os.path.join(self.build, 'CMakeCache.txt')):
            return
        cmd = ['cmake', '--preset', self.args.preset, '-S', self.src, '-B', self.build]
        cmd += self.args.cmake_arg or []
        code, out = run_limited(cmd, self.src, None, os.path.join(self.dir, 'configure.log'))
        if code != 0:
            sys.exit(f'mutate: configuring {self.build} failed:\n{out[-3000:]}')

    def build_all(self, timeout=None, log=None):
        cmd = ['cmake', '--build', self.build, '--parallel', str(self.args.build_jobs)]
        return run_limited(cmd, self.src, timeout, log or os.path.join(self.dir, 'build.log'))

    def ctest(self, timeout, log):
        cmd = ['ctest', '--test-dir', self.build, '--stop-on-failure',
               '-j', str(self.args.test_jobs)]
        if timeout:
            cmd += ['--timeout', str(int(timeout))]
        if self.args.tests:
            cmd += ['-R', self.args.tests]
        # The runner's own check builds a project of its own and cannot see a planted fault.
        exclude = '^mutation_runner_checks_itself$'
        if self.args.exclude_tests:
            exclude = f'({exclude})|({self.args.exclude_tests})'
        cmd += ['-E', exclude]
        return run_limited(sandboxed(cmd, self.args.allow_root_dev), self.src,
                           timeout + 30 if timeout else None, log)

    def snapshot_objects(self):
        self.objects = {p: file_hash(p) for p in object_files(self.build)}

    def run_fault(self, fault, timeout):
        path = os.path.join(self.src, fault.path)
        original = read_source(path)
        tag = f'{fault.path.replace("/", "_")}-{fault.line}-{fault.start}-{fault.operator}'
        started = time.time()
        try:
            write_source(path, fault.apply(original))
            touch_after(path, started)
            code, out = self.build_all(None, os.path.join(self.logs, tag + '.build.log'))
            if code != 0:
                fault.verdict = NO_COMPILE
                fault.detail = first_error(out)
                return
            # Objects built since the fault went in come from it, or from the file the last
            # fault restored; if all equal the unchanged build's, no test can tell.
            rebuilt = {p: file_hash(p) for p in object_files(self.build)
                       if os.path.getmtime(p) >= started}
            if all(self.objects.get(p) == h for p, h in rebuilt.items()):
                fault.verdict = UNCHANGED
                fault.detail = ('the compiled code is the same' if rebuilt else
                                'nothing built here uses the file')
                return
            code, out = self.ctest(timeout, os.path.join(self.logs, tag + '.test.log'))
            failed = failed_tests(out)
            if code == SANDBOX_BROKEN and not failed:
                raise RuntimeError(out[-2000:])
            if code is None or (failed and all('Timeout' in how for _, how in failed)):
                fault.verdict = TIMED_OUT
                fault.caught_by = [name for name, _ in failed]
            elif code != 0:
                fault.verdict = CAUGHT
                fault.caught_by = [name for name, _ in failed] or ['(ctest failed: see log)']
            else:
                fault.verdict = SURVIVED
        finally:
            write_source(path, original)
            touch_after(path, time.time())
            fault.seconds = time.time() - started


def touch_after(path, moment):
    # Newer than anything built so far, so the next incremental build redoes what the file feeds.
    stamp = max(time.time(), moment) + 0.001
    os.utime(path, (stamp, stamp))


def same_content(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        return fa.read() == fb.read()


def file_hash(path):
    with open(path, 'rb') as f:
        return hashlib.sha1(f.read()).hexdigest()


def object_files(build):
    for d, _, names in os.walk(build):
        for name in names:
            if name.endswith(('.o', '.obj')):
                yield os.path.join(d, name)


def first_error(output):
    for line in output.splitlines():
        if 'error' in line:
            return line.strip()[:300]
    return output.strip().splitlines()[-1][:300] if output.strip() else ''


def source_list(root):
    """The files a worker tree copies: git's tracked and untracked-but-not-ignored files, or every
    file outside build folders where there is no repository."""
    if os.path.isdir(os.path.join(root, '.git')) or os.path.isfile(os.path.join(root, '.git')):
        out = run_text(['git', 'ls-files', '-z', '--cached', '--others', '--exclude-standard'],
                       root)
        return sorted(p for p in out.split('\0') if p and os.path.lexists(os.path.join(root, p)))
    files = []
    for d, dirs, names in os.walk(root):
        dirs[:] = sorted(x for x in dirs if not x.startswith(('.', 'build')))
        files += [os.path.relpath(os.path.join(d, n), root).replace(os.sep, '/') for n in names]
    return sorted(files)


def default_work(root):
    # Not under a home folder: some tests run the built programs as "nobody", who must be able to
    # reach them, and root's home is closed to others.
    tag = hashlib.sha1(root.encode()).hexdigest()[:8]
    return os.path.join('/var/tmp', f'sort-mutate-{os.getuid()}',
                        f'{os.path.basename(root)}-{tag}')


def prepare_trees(root, work, args, say):
    files = source_list(root)
    trees = [Tree(root, work, i, args) for i in range(args.jobs)]
    os.makedirs(os.path.join(work, 'logs'), exist_ok=True)

    def prepare(tree):
        tree.sync(files)
        tree.configure()
        code, out = tree.build_all()
        if code != 0:
            raise RuntimeError(f'the unchanged sources do not build in {tree.build}:\n'
                               f'{out[-3000:]}')
        tree.snapshot_objects()

    say(f'preparing {len(trees)} worker tree(s) under {work}')
    with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
        for f in [pool.submit(prepare, t) for t in trees]:
            f.result()
    return trees


def baseline(tree, args, say):
    """Runs the unchanged tests once: they must pass, and their time sets the default timeout."""
    started = time.time()
    code, out = tree.ctest(None, os.path.join(tree.logs, 'baseline.test.log'))
    seconds = time.time() - started
    if code != 0:
        failed = ', '.join(n for n, _ in failed_tests(out)) or out[-2000:]
        raise RuntimeError(f'the unchanged sources fail their tests: {failed}')
    say(f'baseline: tests pass in {seconds:.1f} s')
    return seconds


def run_faults(faults, trees, timeout, say, stop=None):
    """Runs every fault, one per tree at a time. On an interrupt each worker finishes the fault in
    hand (which puts its file back) and takes no other."""
    pending = queue.Queue()
    for f in faults:
        pending.put(f)
    stop = stop or threading.Event()
    done = [0]
    lock = threading.Lock()

    def work(tree):
        while not stop.is_set():
            try:
                fault = pending.get_nowait()
            except queue.Empty:
                return
            tree.run_fault(fault, timeout)
            with lock:
                done[0] += 1
                who = f' by {", ".join(fault.caught_by)}' if fault.caught_by else ''
                say(f'[{done[0]}/{len(faults)}] {fault.verdict}{who} ({fault.seconds:.0f} s): '
                    f'{fault.describe()}')

    with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
        try:
            futures = [pool.submit(work, t) for t in trees]
            # Waking now and then lets a signal that landed in a worker thread reach this one.
            while concurrent.futures.wait(futures, timeout=0.5).not_done:
                pass
            for f in futures:
                f.result()
        except KeyboardInterrupt:
            stop.set()
            say('mutate: stopping after the faults being run')
            raise


def stop_on_signals():
    # A run in the background ignores Ctrl-C, so SIGTERM stops it the same way.
    def interrupt(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupt)


def interrupt_check_failure():
    """Whether SIGTERM stops the workers: one tree sends it in its first fault while the other
    holds its own until told to stop; no third fault may start."""
    stop, busy = threading.Event(), threading.Event()
    stop_on_signals()

    class Interrupted:
        def run_fault(self, fault, timeout):
            busy.wait(60)
            fault.verdict = CAUGHT
            os.kill(os.getpid(), signal.SIGTERM)
            stop.wait(60)

    class Busy:
        def run_fault(self, fault, timeout):
            fault.verdict = SURVIVED
            busy.set()
            stop.wait(60)

    faults = faults_in('case.cpp', 'void f() {\n  if (a < b && c == d) g(1);\n}\n')
    try:
        run_faults(faults, [Interrupted(), Busy()], 1, lambda s: None, stop)
    except KeyboardInterrupt:
        pass
    else:
        return 'an interrupt did not reach the caller'
    started = len(judged(faults))
    return None if started == 2 else f'{started} faults judged, where an interrupt allows 2'


def judged(faults):
    # A fault gets its verdict only when its run has ended, so these are whole results.
    return [f for f in faults if f.verdict is not None]


# ---------------------------------------------------------------------------------------------
# Reporting.


def classify_equivalents(faults, known):
    for f in faults:
        if f.verdict == SURVIVED and f.key in known:
            f.verdict = EQUIVALENT
            f.detail = known[f.key]


def summary_rows(faults):
    rows = collections.OrderedDict()
    for f in sorted(faults, key=lambda f: f.folder):
        rows.setdefault(f.folder, collections.Counter())[f.verdict] += 1
    total = collections.Counter()
    for c in rows.values():
        total.update(c)
    return rows, total


def render_report(faults, meta):
    rows, total = summary_rows(faults)
    width = max([len('folder'), len('all')] + [len(k) for k in rows])
    heads = ['faults', 'caught', 'equivalent', 'survived', 'did not compile', 'timed out',
             'unchanged']
    out = [f'{"folder":<{width}}  ' + '  '.join(heads)]

    def row(name, c):
        values = [sum(c.values()), c[CAUGHT], c[EQUIVALENT], c[SURVIVED], c[NO_COMPILE],
                  c[TIMED_OUT], c[UNCHANGED]]
        return f'{name:<{width}}  ' + '  '.join(f'{v:>{len(h)}}' for v, h in zip(values, heads))

    for name, c in rows.items():
        out.append(row(name, c))
    out.append(row('all', total))
    lines = [f'{k}: {v}' for k, v in meta.items()] + [''] + out + ['']
    for verdict in VERDICTS:
        chosen = [f for f in faults if f.verdict == verdict]
        if not chosen:
            continue
        lines.append(f'== {verdict} ({len(chosen)})')
        for f in chosen:
            lines.append(f.describe())
            if f.caught_by:
                lines.append(f'    by: {", ".join(f.caught_by)}')
            if f.detail:
                lines.append(f'    {f.detail}')
            if verdict == SURVIVED:
                lines += ['    ' + l for l in f.diff().splitlines()]
                lines.append('    if it cannot differ, list it in scripts/mutate-equivalent.txt:')
                lines += ['      ' + l for l in equivalent_entry(f).splitlines()]
        lines.append('')
    return '\n'.join(lines), out


# ---------------------------------------------------------------------------------------------
# The self-test: a throwaway project, faults known to be caught, to survive, to be equivalent,
# to change nothing and not to compile.

SELF_LIB = '''\
// A few functions for the runner's self-test.
#include "lib.h"

#include <cassert>

int clampTo(int x, int hi) {
  if (x > hi) return hi;
  return x;
}

int half(int x) {
  if (x < 0) return 0;
  return x / 2;
}

int sumBelow(const int *v, int n, int limit) {
  int sum = 0;
  for (int i = 0; i < n; ++i)
    if (v[i] < limit) sum += v[i];
  return sum;
}

int twice(int x) {
  assert(x >= 0 && "callers pass counts");
  return x * 2;
}

int moved(int &&x) { return x; }
'''
SELF_HEADER = '''\
int clampTo(int x, int hi);
int half(int x);
int sumBelow(const int *v, int n, int limit);
int twice(int x);
int moved(int &&x);
'''
SELF_TEST = '''\
#include "lib.h"

#include <cstdio>

int main() {
  const int v[] = {1, 5, 9};
  int failures = 0;
  failures += clampTo(5, 3) != 3;
  failures += clampTo(2, 3) != 2;
  failures += half(7) != 3;
  failures += half(-3) != 0;
  failures += sumBelow(v, 3, 6) != 6;
  failures += twice(4) != 8;
  failures += moved(7) != 7;
  if (failures) std::printf("%d failed\\n", failures);
  return failures != 0;
}
'''
SELF_CMAKE = '''\
cmake_minimum_required(VERSION 3.20)
project(MutateSelfTest LANGUAGES CXX)
enable_testing()
add_library(lib STATIC lib.cpp)
add_executable(lib_test test.cpp)
target_link_libraries(lib_test PRIVATE lib)
add_test(NAME lib_cases COMMAND lib_test)
'''
SELF_PRESETS = '''\
{"version": 3, "configurePresets": [{"name": "linux", "generator": "Ninja",
  "binaryDir": "${sourceDir}/build/linux", "cacheVariables": {"CMAKE_BUILD_TYPE": "Release"}}]}
'''
SELF_EQUIVALENT = '''\
# Faults of the self-test's project that change nothing.
lib.cpp
  - if (x < 0) return 0;
  + if (x <= 0) return 0;
  why: at x == 0 both paths return 0
'''

# Operator checks: a line of C++ (inside a function) and the faults it must give, each as the
# text taken out and what replaces it ('{}' for a removed statement).
OPERATOR_CASES = [
    ('if (a < b) f();', ['< > <=', 'a < b > true', 'a < b > false', 'f(); > {}']),
    ('x = a >= b && c != d;', ['>= > >', '&& > ||', '!= > ==']),
    ('std::vector<int> v; auto w = static_cast<std::size_t>(n);', []),
    ('s = "a < b == c"; ch = \'<\'; // x < y', []),
    ('/* a == b */ y = p->q >> 2 << 1;', ['2 > 3', '2 > 1', '1 > 2', '1 > 0']),
    ('#include <vector>\n#define LESS(a, b) ((a) < (b))', []),
    ('k = std::min(a, b) + std::numeric_limits<int>::max();', ['min > max']),
    ('auto c = (a <=> b);', []),
    ('r = R"x(a < b)x" == t;', ['== > !=']),
    ("n = 1'000 + 0x1F + 2.5;", ["1'000 > 1001", "1'000 > 999", '0x1F > 0x20', '0x1F > 0x1E']),
    ('return v == 0 ? p : q;', ['== > !=', '0 > 1', 'v == 0 > true', 'v == 0 > false']),
    ('for (int i = 0; i < n; ++i) {}', ['0 > 1', '< > <=', 'i < n > true', 'i < n > false']),
    ('if (!ok) return false;', ['!ok > true', '!ok > false', 'if (!ok) return false; > {}']),
    ('out.push_back(x); send(w, 1);', ['out.push_back(x); > {}', 'send(w, 1); > {}', '1 > 2',
                                        '1 > 0']),
    ('g(static_cast<T &&>(b), x && y);', ['g(static_cast<T &&>(b), x && y); > {}', '&& > ||']),
]


def operator_check_failures():
    """The operator cases whose faults differ from what they should be."""
    failures = []
    for line, expected in OPERATOR_CASES:
        text = 'void f() {\n' + line + '\n}\n'
        got = sorted(f'{text[f.start:f.end]} > {f.replacement}'
                     for f in faults_in('case.cpp', text))
        if got != sorted(expected):
            failures.append(f'{line!r}: expected {sorted(expected)}, got {got}')
    return failures


def sample_check_failure():
    # One large file and many one-fault files: a plain sample of as many faults as there are
    # files would almost always take several from the large one and miss small ones.
    big = 'x\n' * 1000
    faults = [Fault('big.cpp', big, 2 * i, 2 * i + 1, 'y', 'literal') for i in range(1000)]
    faults += [Fault(f'small{i}.cpp', 'x\n', 0, 1, 'y', 'literal') for i in range(20)]
    for seed in range(5):
        chosen = sample_reaching_every_file(faults, 30, random.Random(seed))
        files = {f.path for f in chosen[:21]}
        if len(files) != 21 or len(set(map(id, chosen))) != 30:
            return (f'seed {seed}: the first 21 faults reach {len(files)} of 21 files, '
                    f'{len(set(map(id, chosen)))} of 30 faults differ')
    return None


def again_check_failure(tmp):
    # A survivor and a caught fault of one version of a file; in the next, a line above moved both.
    before = ('int f(int a) {\n  return a < 1;\n}\nint g(int b) { return b == 2; }\n'
              'int h(int a) {\n  return a < 1;\n}\n')
    after = '// a comment\n' + before
    old = {f.describe(): f for f in faults_in('x.cpp', before)}
    survived = old['x.cpp:2 relational: return a <= 1;']
    caught = old['x.cpp:4 equality: int g(int b) { return b != 2; }']
    survived.verdict, caught.verdict = SURVIVED, CAUGHT
    report = os.path.join(tmp, 'again.json')
    with open(report, 'w') as f:
        json.dump({'faults': [survived.as_dict(), caught.as_dict()]}, f)
    found = [f.describe() for f in faults_to_try_again(faults_in('x.cpp', after), report)]
    expected = ['x.cpp:3 relational: return a <= 1;']
    return None if found == expected else f'--again found {found}, expected {expected}'


def self_test(args):
    problems = operator_check_failures()
    print(f'self-test: operator cases: {len(OPERATOR_CASES) - len(problems)} of '
          f'{len(OPERATOR_CASES)} as expected')
    for p in problems:
        print('  ' + p)
    unreached = sample_check_failure()
    print(f'self-test: a sample reaches every file: {unreached or "yes"}')
    problems += [unreached] if unreached else []
    interrupted = interrupt_check_failure()
    print(f'self-test: SIGTERM stops the run: {interrupted or "yes"}')
    problems += [interrupted] if interrupted else []
    with tempfile.TemporaryDirectory(prefix='sort-mutate-self-') as tmp:
        again = again_check_failure(tmp)
        print(f'self-test: --again finds a survivor whose line moved: {again or "yes"}')
        problems += [again] if again else []
        project = os.path.join(tmp, 'project')
        os.makedirs(project)
        for name, body in (('lib.cpp', SELF_LIB), ('lib.h', SELF_HEADER), ('test.cpp', SELF_TEST),
                           ('CMakeLists.txt', SELF_CMAKE), ('CMakePresets.json', SELF_PRESETS),
                           ('equivalent.txt', SELF_EQUIVALENT)):
            with open(os.path.join(project, name), 'w') as f:
                f.write(body)
        text = read_source(os.path.join(project, 'lib.cpp'))
        all_faults = faults_in('lib.cpp', text)

        def pick(fragment, replacement, operator):
            for f in all_faults:
                if (fragment in f.original and f.replacement == replacement and
                        f.operator == operator):
                    return f
            problems.append(f'no {operator} fault "{replacement}" on "{fragment}"')
            return None

        expected = [
            (pick('if (x > hi)', '{}', 'statement'), CAUGHT),
            (pick('if (v[i] < limit)', '<=', 'relational'), SURVIVED),
            (pick('if (x < 0)', '<=', 'relational'), EQUIVALENT),
            (pick('assert(x >= 0', '>', 'relational'), UNCHANGED),
            (pick('int moved(int &&x)', '||', 'logical'), NO_COMPILE),
        ]
        chosen = [f for f, _ in expected if f]
        run_args = argparse.Namespace(
            preset='linux', cmake_arg=[], build_jobs=2, test_jobs=1, tests=None,
            exclude_tests=None, allow_root_dev=args.allow_root_dev, jobs=2)
        check_sandbox(args.allow_root_dev)
        work = os.path.join(tmp, 'work')
        trees = prepare_trees(project, work, run_args, lambda s: None)
        baseline(trees[0], run_args, lambda s: None)
        run_faults(chosen, trees, 120, lambda s: None)
        classify_equivalents(chosen, read_equivalents(os.path.join(project, 'equivalent.txt')))
        for f, verdict in expected:
            if f is None:
                continue
            # A caught fault must name the test that failed, as ctest reported it.
            want = f'{verdict} by lib_cases' if verdict == CAUGHT else verdict
            got = f.verdict + (' by ' + ', '.join(f.caught_by) if f.caught_by else '')
            print(f'self-test: {f.describe()}: {got} (expected {want})')
            if got != want:
                problems.append(f'{f.describe()}: {got}, expected {want}')
        # The trees must hold the developer's sources again after every fault.
        for tree in trees:
            if read_source(os.path.join(tree.src, 'lib.cpp')) != text:
                problems.append(f'{tree.src}/lib.cpp was not restored')
    if not devices_intact():
        problems.append('/dev/null or /dev/full is no longer a character device')
    if problems:
        print('self-test FAILED:\n  ' + '\n  '.join(problems))
        return 1
    print('self-test passed')
    return 0


# ---------------------------------------------------------------------------------------------


def parse_args(argv):
    p = argparse.ArgumentParser(
        description='Plants faults one at a time and reports which the tests catch.')
    p.add_argument('paths', nargs='*',
                   help='files or folders to plant faults in (default: '
                   + ', '.join(DEFAULT_FOLDERS) + ')')
    p.add_argument('--diff', metavar='BASE',
                   help='only lines added or changed since BASE (git diff BASE)')
    p.add_argument('--sample', type=int, metavar='N', help='a random sample of N faults')
    p.add_argument('--again', metavar='REPORT',
                   help='only the faults a JSON report (--json) saw survive or time out, found '
                   'again by their lines\' texts')
    p.add_argument('--seed', type=int, default=1, help='seed of the sample (default 1)')
    p.add_argument('--operators', metavar='LIST',
                   help='only these operators, comma-separated: relational, equality, logical, '
                   'literal, min/max, condition, statement')
    p.add_argument('--jobs', type=int, default=2, help='faults side by side (default 2)')
    p.add_argument('--build-jobs', type=int, default=1,
                   help='parallel jobs of each build (default 1)')
    p.add_argument('--test-jobs', type=int, default=1, help='ctest -j of each run (default 1)')
    p.add_argument('--tests', metavar='REGEX', help='only the tests ctest -R selects')
    p.add_argument('--exclude-tests', metavar='REGEX', help='leave out the tests ctest -E selects')
    p.add_argument('--timeout', type=float,
                   help='seconds a fault\'s test run may take (default: 3 times the baseline '
                   'run, at least 60)')
    p.add_argument('--work', metavar='DIR',
                   help='where the worker trees live (default ~/.cache/sort-mutate/...)')
    p.add_argument('--preset', default='linux', help='CMake configure preset (default linux)')
    p.add_argument('--cmake-arg', action='append', metavar='ARG',
                   help='extra argument of the configure step (repeatable)')
    p.add_argument('--equivalent', metavar='FILE',
                   help='known equivalent faults (default scripts/mutate-equivalent.txt)')
    p.add_argument('--report', metavar='FILE', help='the text report (default: in the work dir)')
    p.add_argument('--json', action='store_true', help='also write the report as JSON (.json)')
    p.add_argument('--list', action='store_true', help='list the faults and stop')
    p.add_argument('--allow-root-dev', action='store_true',
                   help='as root, run tests even where /dev cannot be made read-only')
    p.add_argument('--self-test', action='store_true', help='check the runner itself')
    args = p.parse_args(argv)
    if args.jobs < 1 or args.build_jobs < 1 or args.test_jobs < 1:
        p.error('--jobs, --build-jobs and --test-jobs must be at least 1')
    return args


def main(argv):
    args = parse_args(argv)
    if args.self_test:
        return self_test(args)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = collect_faults(root, args)
    if args.list:
        for f in faults:
            print(f.describe())
        print(f'{len(faults)} faults')
        return 0
    if not faults:
        print('mutate: no faults to plant')
        return 0
    known = read_equivalents(args.equivalent or os.path.join(root, 'scripts',
                                                             'mutate-equivalent.txt'))
    work = os.path.abspath(args.work or default_work(root))
    report = os.path.abspath(args.report or os.path.join(work, 'report.txt'))

    def say(message):
        print(message, flush=True)

    say(check_sandbox(args.allow_root_dev))
    stop_on_signals()
    started = time.time()
    trees = prepare_trees(root, work, args, say)
    prepared = time.time()
    try:
        base_seconds = baseline(trees[0], args, say)
    except RuntimeError as e:
        sys.exit(f'mutate: {e}')
    timeout = args.timeout or max(60.0, 3 * base_seconds)
    say(f'{len(faults)} faults, {args.jobs} side by side, {timeout:.0f} s allowed for each '
        'test run')
    stopped = False
    try:
        run_faults(faults, trees, timeout, say)
    except KeyboardInterrupt:
        say('mutate: stopped; the worker trees hold the developer\'s sources again')
        stopped = True
        # What ran is still worth a report: the sample runs in the order drawn, so it has
        # reached every file first.
        drawn, faults = len(faults), judged(faults)
        if not faults:
            return 130
    classify_equivalents(faults, known)
    finished = time.time()
    meta = collections.OrderedDict([
        ('source', root), ('faults', len(faults)),
        *([('stopped early', f'{len(faults)} of the {drawn} drawn were judged')] if stopped
          else []),
        ('chosen by', f'--again {args.again}' if args.again else
         f'--diff {args.diff}' if args.diff else
         f'--sample {args.sample} --seed {args.seed}' if args.sample else 'every fault'),
        ('paths', ' '.join(args.paths) or ', '.join(DEFAULT_FOLDERS)),
        ('jobs', args.jobs), ('setup seconds', round(prepared - started)),
        ('fault seconds', round(finished - prepared)),
        ('seconds per fault', round((finished - prepared) / len(faults), 1)),
    ])
    text, table = render_report(faults, meta)
    os.makedirs(os.path.dirname(report), exist_ok=True)
    with open(report, 'w') as f:
        f.write(text + '\n')
    if args.json:
        with open(os.path.splitext(report)[0] + '.json', 'w') as f:
            json.dump({'meta': meta, 'faults': [x.as_dict() for x in faults]}, f, indent=1)
    say('')
    say('\n'.join(table))
    for f in faults:
        if f.verdict == SURVIVED:
            say('survived: ' + f.describe())
    say(f'report: {report}')
    if not devices_intact():
        say('mutate: WARNING: /dev/null or /dev/full is no longer a character device')
        return 2
    if stopped:
        return 130
    return 1 if any(f.verdict == SURVIVED for f in faults) else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
