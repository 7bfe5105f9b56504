#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real qgis under Xvfb with the Quarvik2005 plug-in, against the
embedded host on the same data: both hand off the section, the selection
and the hotlink of the sample map, and the three work files Morvane gets
must be byte-identical.

usage: run_qgis_app.py --program quarvik2005 --plugin libquarvik2005qgis.so
                       --receiver quarvik_receiver --samples samples/demo
                       --driver qgis_app_driver.py --out DIR
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def reg_text(text):
    return text.replace('\\', '\\\\').replace('"', '\\"')


def make_install(root, program, receiver, env):
    """Install root, receiver as Tondrake.Exe, store with Path and the
    library registered; returns the store's path."""
    install = os.path.join(root, 'Morvane')
    os.makedirs(os.path.join(install, 'Work'))
    os.makedirs(os.path.join(install, 'bin'))
    shutil.copy(receiver, os.path.join(install, 'bin', 'Tondrake.Exe'))
    store = os.path.join(root, 'registry.reg')
    with open(store, 'w', newline='') as f:
        f.write('Windows Registry Editor Version 5.00\r\n\r\n'
                '[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n'
                '"Path"="%s"\r\n' % reg_text(install))
    subprocess.run([program, '--registry', store, 'register'], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    return install, store


def received(install):
    folder = os.path.join(install, 'Received')
    names = sorted(n for n in os.listdir(folder) if n.endswith('.xml'))
    return {n.split('-', 1)[1]: open(os.path.join(folder, n), 'rb').read()
            for n in names}


def wait_received(install, count):
    """Waits for the detached receiver's copy; it is linked in whole. The
    limit only ends a run that would otherwise hang: a loaded machine may
    take long to start the receiver."""
    folder = os.path.join(install, 'Received')
    give_up = time.monotonic() + 60
    while time.monotonic() < give_up:
        if os.path.isdir(folder) and len(
                [n for n in os.listdir(folder) if n.endswith('.xml')]) >= count:
            return
        time.sleep(0.05)
    raise SystemExit('the receiver did not keep request %d' % count)


def embedded(args, root, env):
    """The three hand-offs through the command-line host."""
    install, store = make_install(os.path.join(root, 'embedded'),
                                  args.program, args.receiver, env)
    maps = os.path.join(root, 'embedded', 'map')
    shutil.copytree(args.samples, maps)
    map_json = os.path.join(maps, 'map.json')
    saved = os.path.join(maps, 'after-section.json')
    base = [args.program, '--registry', store, '-q']

    def run(*command):
        done = subprocess.run(base + list(command), env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        print('embedded:', ' '.join(command), '->', done.returncode,
              done.stdout.decode().strip())
        if done.returncode != 0:
            raise SystemExit(done.stderr.decode())

    run('--map', map_json, '--save', saved, 'section', '--company',
        'N\u00f8rre Geoteknik', '--job', 'J-2005-17', '--section', 'A1',
        '--layer', 'Borings', '--distance', '100')
    wait_received(install, 1)
    run('--map', saved, 'selection', '--number', '900')
    wait_received(install, 2)
    run('--map', saved, 'hotlink', '--at', '553000', '6204000')
    wait_received(install, 3)
    return received(install)


def start_display():
    """An Xvfb of its own on a display number it picks and tells itself
    (-displayfd), so that runs side by side never take the same one (as
    xvfb-run -a may); returns the server and its display."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x900x24',
         '-nolisten', 'tcp'], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The number, once the server listens; nothing when it ended.
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.wait()
        raise SystemExit('Xvfb did not start (%d)' % server.returncode)
    return server, ':' + number


def in_qgis(args, root, env):
    """The same three hand-offs in the real qgis."""
    install, store = make_install(os.path.join(root, 'qgis'), args.program,
                                  args.receiver, env)
    maps = os.path.join(root, 'qgis', 'map')
    shutil.copytree(args.samples, maps)
    profiles = os.path.join(root, 'qgis', 'profiles')
    ini = os.path.join(profiles, 'profiles', 'default', 'QGIS')
    os.makedirs(ini)
    plugin_name = os.path.splitext(os.path.basename(args.plugin))[0]
    with open(os.path.join(ini, 'QGIS3.ini'), 'w') as f:
        f.write('[plugins]\nsearchPathsForPlugins=%s\n\n'
                '[Plugins]\n%s=true\n\n'
                '[PythonPlugins]\nprocessing=false\n\n'
                '[qgis]\ncheckVersion=false\nshowTips=false\n'
                % (os.path.dirname(os.path.abspath(args.plugin)), plugin_name))
    qgis_env = dict(env)
    qgis_env.update({
        'QUARVIK2005_REGISTRY': store,
        'QUARVIK_APP_OUT': args.out,
        'QUARVIK_APP_DATA': os.path.join(maps, 'data'),
        'QUARVIK_APP_RECEIVED': os.path.join(install, 'Received'),
    })
    command = ['timeout', '180', 'qgis', '--nologo', '--noversioncheck',
               '--profiles-path', profiles, '--code',
               os.path.abspath(args.driver)]
    display, qgis_env['DISPLAY'] = start_display()
    try:
        done = subprocess.run(command, env=qgis_env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    finally:
        display.terminate()
        display.wait()
    log = done.stdout.decode(errors='replace')
    with open(os.path.join(args.out, 'qgis.log'), 'w') as f:
        f.write(log)
    result_path = os.path.join(args.out, 'result.json')
    if not os.path.exists(result_path):
        raise SystemExit('qgis ended (%d) without running the driver:\n%s'
                         % (done.returncode, log[-3000:]))
    with open(result_path) as f:
        result = json.load(f)
    print(json.dumps(result, indent=1, ensure_ascii=False))
    if not result.get('ok'):
        raise SystemExit('the QGIS session failed:\n' + result.get('error', ''))
    if done.returncode != 0:
        raise SystemExit('qgis ended with status %d (a crash on quitting?):\n%s'
                         % (done.returncode, log[-3000:]))
    return received(install), result


def main():
    parser = argparse.ArgumentParser()
    for name in ('program', 'plugin', 'receiver', 'samples', 'driver', 'out'):
        parser.add_argument('--' + name, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    root = tempfile.mkdtemp(prefix='quarvik-qgis-app-')
    try:
        home = os.path.join(root, 'home')
        os.makedirs(home)
        runtime = os.path.join(home, 'runtime')
        os.makedirs(runtime, mode=0o700)
        env = {'PATH': '/usr/local/bin:/usr/bin:/bin', 'HOME': home,
               'LANG': 'C.UTF-8', 'XDG_RUNTIME_DIR': runtime,
               'XDG_CONFIG_HOME': os.path.join(home, 'config')}
        expected = embedded(args, root, env)
        actual, result = in_qgis(args, root, env)
        failures = []
        if sorted(actual) != sorted(expected):
            failures.append('requests differ: embedded %s, qgis %s'
                            % (sorted(expected), sorted(actual)))
        for name, data in sorted(expected.items()):
            got = actual.get(name)
            with open(os.path.join(args.out, 'embedded-' + name), 'wb') as f:
                f.write(data)
            if got is not None:
                with open(os.path.join(args.out, 'qgis-' + name), 'wb') as f:
                    f.write(got)
            same = got == data
            print('%s: %d bytes, %s' % (name, len(data),
                                        'byte-identical' if same else 'DIFFERENT'))
            if not same:
                failures.append(name + ' differs')
        if result.get('messages'):
            failures.append('message boxes: %s' % result['messages'])
        for picture in ('toolbar.png', 'section-dialog.png',
                        'selection-dialog.png', 'map-outline.png'):
            if not os.path.getsize(os.path.join(args.out, picture)):
                failures.append(picture + ' is empty')
        if failures:
            raise SystemExit('\n'.join(failures))
        print('the three work files are byte-identical')
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
