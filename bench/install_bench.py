#!/usr/bin/env python3
"""Installing and packing side by side with tar and gzip, on corpora made from this machine.

    python3 bench/install_bench.py BUILD_DIR WORK_DIR [--mb 30] [--runs 3] [--many 1000,4000,8000]

Corpora (copied into WORK_DIR, never committed), about --mb MB each:
  mixed  tools of the system: /usr/bin, with documentation text and compressed files
  text   documentation and headers: /usr/share/doc, /usr/include
  bin    shared libraries: /usr/lib/x86_64-linux-gnu/*.so*
  manyN  N small files in one directory (the files of the text corpus, cut to 2 KB)

For each corpus: `qvxpack build` (level 4) against `tar -c | gzip -9`, `qvxpack test` and
`extract`, and an express installation by the installer (headless) against `tar -xzf`
of the same tree. Runs are interleaved (ours, theirs, theirs, ours, ...) and the figures are
medians of user+system CPU seconds of the child processes, wall seconds and peak
resident memory. Every installation is compared with its corpus byte for byte.
"""
import argparse
import filecmp
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

OS2_BAD = set('\\/:*?"<>|')
SOURCES = {
    'mixed': [('/usr/bin', 0.6), ('/usr/share/doc', 0.3), ('/usr/share/man', 0.1)],
    'text': [('/usr/share/doc', 0.5), ('/usr/include', 0.5)],
    'bin': [('/usr/lib/x86_64-linux-gnu', 1.0)],
}
SCRIPT = """329 press 371
330 press 371
331 check 361
331 press 371
336 check 362
336 press 371
339 press 371
341 press 371
"""
CONFIG_SYS = 'LIBPATH=.;C:\\OS2\\DLL;\r\nSET PATH=C:\\OS2;\r\n'


def usable(name):
    return name and len(name) <= 200 and not any(c in OS2_BAD or ord(c) < 32 for c in name)


def copy_corpus(target, sources, budget, only_libs=False):
    """Copies regular files in sorted path order until each source's share is filled."""
    for root, share in sources:
        left = budget * share
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                if left <= 0:
                    break
                if only_libs and '.so' not in name:
                    continue
                if not os.path.isfile(path) or os.path.islink(path) or not usable(name):
                    continue
                rel = os.path.relpath(path, root)
                if not all(usable(p) for p in rel.split(os.sep)):
                    continue
                dest = os.path.join(target, os.path.basename(root), rel)
                # names that differ only in case cannot live in one OS/2 directory
                folder = os.path.dirname(dest)
                if os.path.isdir(folder) and any(n.lower() == name.lower() for n in os.listdir(folder)):
                    continue
                try:
                    size = os.path.getsize(path)
                    if size > left + 4e6:
                        continue
                    os.makedirs(folder, exist_ok=True)
                    shutil.copyfile(path, dest)
                    shutil.copystat(path, dest)
                    os.chmod(dest, 0o644)
                    left -= size
                except OSError:
                    continue
            if left <= 0:
                break


def many_corpus(target, text_dir, count):
    os.makedirs(target, exist_ok=True)
    files = []
    for dirpath, _, filenames in os.walk(text_dir):
        files += [os.path.join(dirpath, f) for f in sorted(filenames)]
    files.sort()
    for i in range(count):
        with open(files[i % len(files)], 'rb') as f:
            data = f.read(2048)
        with open(os.path.join(target, 'file%05d.txt' % i), 'wb') as f:
            f.write(data)


def timed(command, **kw):
    """Runs a command; returns (cpu seconds, wall seconds) of it and its children."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kw)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall


def peak_rss(command):
    out = subprocess.run(['/usr/bin/time', '-f', '%M'] + command, check=True, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True).stderr.strip().splitlines()[-1]
    return int(out) / 1024.0


def fresh_machine(machine):
    shutil.rmtree(machine, ignore_errors=True)
    os.makedirs(os.path.join(machine, 'C', 'OS2', 'INSTALL'))
    os.makedirs(os.path.join(machine, 'C', 'OS2', 'DLL'))
    with open(os.path.join(machine, 'machine.ini'), 'w') as f:
        f.write('[system]\nboot_drive = C\n[drives]\nC =\n[modules]\nloaded =\n[pci]\nsource = none\n')
    with open(os.path.join(machine, 'C', 'CONFIG.SYS'), 'w', newline='') as f:
        f.write(CONFIG_SYS)
    with open(os.path.join(machine, 'express.script'), 'w') as f:
        f.write(SCRIPT)


def install(installer, machine):
    fresh_machine(machine)
    env = dict(os.environ, OS2_MACHINE=machine, OS2_PM='headless',
               OS2_PM_SCRIPT=os.path.join(machine, 'express.script'))
    return timed([installer], env=env, stderr=subprocess.DEVNULL)


def untar(archive, target):
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    return timed(['tar', '-xzf', archive, '-C', target])


def same_tree(a, b, added=()):
    """Whether b holds a's files byte for byte, and nothing more but the names in `added`."""
    compare = filecmp.dircmp(a, b)
    if compare.left_only or set(compare.right_only) - set(added) or compare.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, compare.common_files, shallow=False)
    return not mismatch and not errors and all(same_tree(os.path.join(a, d), os.path.join(b, d))
                                               for d in compare.common_dirs)


def median(runs, i):
    return statistics.median(r[i] for r in runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('work')
    parser.add_argument('--mb', type=float, default=30)
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--many', default='1000,4000,8000')
    parser.add_argument('--only', default='')
    args = parser.parse_args()
    build, work = os.path.abspath(args.build), os.path.abspath(args.work)
    qvxpack = os.path.join(build, 'tools', 'qvxpack', 'qvxpack')
    stub = os.path.join(work, 'qvxinst.stub')
    os.makedirs(work, exist_ok=True)
    subprocess.run(['strip', '-o', stub, os.path.join(build, 'qvxinst')], check=True)
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    corpora = [(name, lambda t, n=name: copy_corpus(t, SOURCES[n], args.mb * 1e6, n == 'bin'))
               for name in SOURCES]
    corpora += [('many%s' % n, lambda t, n=int(n): many_corpus(t, '/usr/share/doc', n))
                for n in args.many.split(',') if n]
    print('| corpus | files | MB | build CPU s (ours / gzip -9) | build RSS MiB | size (ours / gzip) '
          '| test / extract RSS MiB | install CPU s (ours / tar) | install wall s (ours / tar) | identical |')
    print('|---|---|---|---|---|---|---|---|---|---|')
    for name, make in corpora:
        if args.only and name not in args.only.split(','):
            continue
        tree = os.path.join(work, name, 'tree')
        if not os.path.isdir(tree):
            make(tree)
        files = sum(len(f) for _, _, f in os.walk(tree))
        mb = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(tree) for f in fs) / 1e6
        manifest = os.path.join(work, name, 'setup.qvx')
        with open(manifest, 'w') as f:
            f.write('[header]\nproduct = Bench\nversion = 1\ntitle = Bench Setup\ndrive_root = C:\\\n'
                    '[package]\nname = Wizard Files\nfiles = %s\n'
                    '[package]\nname = Product\nsolid = yes\ntree = tree => USERDIR\n'
                    % os.path.join(source, 'demo', 'package0'))
        installer = os.path.join(work, name, 'setup.exe')
        tarball = os.path.join(work, name, 'tree.tar.gz')
        packs, gzips = [], []
        for _ in range(args.runs):
            packs.append(timed([qvxpack, 'build', '--no-progress', '--stub', stub, '--out', installer, manifest]))
            gzips.append(timed(['sh', '-c', 'tar -C "$1" -cf - . | gzip -9 > "$2"', 'sh', tree, tarball]))
        build_rss = peak_rss([qvxpack, 'build', '--no-progress', '--stub', stub, '--out', installer, manifest])
        test_rss = peak_rss([qvxpack, 'test', installer])
        out = os.path.join(work, name, 'extracted')
        shutil.rmtree(out, ignore_errors=True)
        extract_rss = peak_rss([qvxpack, 'extract', installer, '-d', out])
        machine = os.path.join(work, name, 'machine')
        untarred = os.path.join(work, name, 'untarred')
        installs, untars = [], []
        for run in range(args.runs):
            # Whichever runs second pays for the deletion of the tree before it: take turns.
            steps = [lambda: installs.append(install(installer, machine)),
                     lambda: untars.append(untar(tarball, untarred))]
            for step in steps if run % 2 == 0 else steps[::-1]:
                step()
        # The installer adds its uninstaller to the product directory.
        identical = (same_tree(tree, os.path.join(machine, 'C', 'QVX'), added=['QVXUNINS.EXE'])
                     and same_tree(tree, untarred))
        print('| %s | %d | %.1f | %.2f / %.2f = %.2fx | %.0f | %.2fx | %.0f / %.0f | %.2f / %.2f = %.2fx | '
              '%.2f / %.2f = %.2fx | %s |' % (
                  name, files, mb, median(packs, 0), median(gzips, 0), median(packs, 0) / median(gzips, 0),
                  build_rss, (os.path.getsize(installer) - os.path.getsize(stub)) / os.path.getsize(tarball),
                  test_rss, extract_rss, median(installs, 0), median(untars, 0),
                  median(installs, 0) / median(untars, 0), median(installs, 1), median(untars, 1),
                  median(installs, 1) / median(untars, 1), 'yes' if identical else 'NO'))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
