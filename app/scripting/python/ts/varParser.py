"""Runs the application's scripts and answers questions about them.

A script declares, as plain literals at its top level, a Header dictionary,
a Description text and a Variables dictionary:

    Variables = {
      'NumberOfVariables' : 1,
      'Variable1' : {'Name' : 'Size', 'Type' : 'int', 'BuiltinDefault' : 10},
    }

sys.argv[0] names the script and sys.argv[1] holds the parameter block as
dictionary text, or "None". Each variable becomes a global name of the
script, with the block's value under its Name or else its built-in default.
"""

import ast
import sys

_NUMERIC_TYPES = ('int', 'uint', 'double')


def _source():
    with open(sys.argv[0], encoding='utf-8') as stream:
        return stream.read()


def _declarations(source):
    found = {}
    for node in ast.parse(source, sys.argv[0]).body:
        if not isinstance(node, ast.Assign) or len(node.targets) != 1:
            continue
        target = node.targets[0]
        if isinstance(target, ast.Name) and target.id in ('Header', 'Description', 'Variables'):
            try:
                found[target.id] = ast.literal_eval(node.value)
            except ValueError:
                pass
    return found


def _variables(declarations):
    table = declarations.get('Variables', {})
    if not isinstance(table, dict):
        return []
    count = int(table.get('NumberOfVariables', 0))
    variables = []
    for i in range(1, count + 1):
        entry = table.get('Variable%d' % i)
        if not isinstance(entry, dict) or 'Name' not in entry:
            raise ValueError("Variables: 'Variable%d' with a 'Name' is missing." % i)
        variables.append(entry)
    return variables


def _parameters():
    text = sys.argv[1] if len(sys.argv) > 1 else 'None'
    if text == 'None':
        return {}
    try:
        return ast.literal_eval(text)
    except ValueError:
        return eval(text, {'__builtins__': {}}, {'inf': float('inf'), 'nan': float('nan')})


def _typed(kind, value):
    if kind == 'double':
        return float(value)
    if kind in ('int', 'uint'):
        return int(value)
    if kind == 'bool':
        return value if isinstance(value, bool) else str(value).strip().lower() == 'true'
    return value if isinstance(value, str) else str(value)


def _values(declarations, parameters):
    values = {}
    for variable in _variables(declarations):
        name = variable['Name']
        kind = variable.get('Type', 'string')
        if name in parameters:
            value = parameters[name]
        elif 'BuiltinDefault' in variable:
            value = variable['BuiltinDefault']
        else:
            value = 0 if kind in _NUMERIC_TYPES else ''
        values[name] = _typed(kind, value)
    return values


def main():
    import __main__
    source = _source()
    values = _values(_declarations(source), _parameters())
    namespace = __main__.__dict__
    namespace.update(values)
    namespace['__file__'] = sys.argv[0]
    exec(compile(source, sys.argv[0], 'exec'), namespace)


def getNumofVariables():
    return len(_variables(_declarations(_source())))


def getDescription():
    # The application reads the answer as Latin-1 bytes; a letter beyond
    # Latin-1 is shown as a question mark.
    description = _declarations(_source()).get('Description', '')
    if isinstance(description, bytes):
        return description
    return (description if isinstance(description, str) else str(description)).encode('latin-1', 'replace')


def _dialogKey(path):
    # Dialog keys are plain ASCII; the script's path keeps them apart.
    key = ''.join(c for c in path if c.isascii() and (c.isalnum() or c == '_'))
    return 'ScriptVariables_' + (key or 'Script')


def _addVariableInput(dialog, variable, value):
    name = variable['Name']
    kind = str(variable.get('Type', 'string')).lower()
    caption = name
    unit = variable.get('Unit', '')
    if unit:
        caption = '%s [%s]' % (name, unit)
    tooltip = str(variable.get('ToolTip', ''))
    checks = str(variable.get('Check', ''))
    if kind == 'int':
        dialog.addIntegerInput(name, caption, init=int(value), tooltip=tooltip, varchecks=checks)
    elif kind == 'uint':
        dialog.addIntegerInput(name, caption, min=0, init=int(value), tooltip=tooltip, varchecks=checks)
    elif kind == 'double':
        dialog.addFloatInput(name, caption, init=float(value), tooltip=tooltip, varchecks=checks)
    elif kind == 'bool':
        dialog.addBoolInput(name, caption, init=bool(value), tooltip=tooltip)
    elif kind == 'file':
        dialog.addFileInput(name, caption, init=str(value), tooltip=tooltip)
    elif kind in ('folder', 'directory'):
        dialog.addFolderInput(name, caption, init=str(value), tooltip=tooltip)
    else:
        dialog.addTextInput(name, caption, init=str(value), tooltip=tooltip)


def showVarDlg():
    """The script's variables in a dialog of their own, with the values of
    the parameter block; the accepted values by variable name, or an empty
    dictionary when there is no window or the dialog was cancelled."""
    import os
    source = _source()
    declarations = _declarations(source)
    variables = _variables(declarations)
    if not variables:
        return {}
    values = _values(declarations, _parameters())
    title = os.path.splitext(os.path.basename(sys.argv[0]))[0] + ' parameters'
    dialog = __ts__.makeDialog(_dialogKey(sys.argv[0]), title)
    if dialog is None:
        return {}
    for variable in variables:
        _addVariableInput(dialog, variable, values[variable['Name']])
    answer = dialog.run()
    return answer if answer is not None else {}
