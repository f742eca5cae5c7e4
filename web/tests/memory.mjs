// The peak resident memory of a browser's processes, from /proc (Linux).
import fs from 'node:fs';

// Every process of the browser: its own and their children, by pid.
export function browserProcesses(root) {
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      // gone meanwhile
    }
  }
  const mine = new Set([String(root)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, pp] of parent) if (mine.has(pp) && !mine.has(pid)) mine.add(pid), (grew = true);
  }
  return [...mine];
}
// A field of the process's status, in KiB.
const kib = (pid, field) => {
  const m = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'));
  return m ? Number(m[1]) : 0;
};
// Starts each process's peak anew; where each stands now.
export function resetPeaks(pids) {
  const now = new Map();
  for (const pid of pids) {
    try {
      fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
      now.set(pid, kib(pid, 'VmRSS'));
    } catch {
      // gone meanwhile
    }
  }
  return now;
}
// The largest growth of any one process's peak over where it stood, in
// bytes; given the browser's own pid, a process begun since counts whole.
export function largestGrowth(before, root = null) {
  let most = 0;
  const pids = root === null ? [...before.keys()] : new Set([...before.keys(), ...browserProcesses(root)]);
  for (const pid of pids) {
    try {
      most = Math.max(most, kib(pid, 'VmHWM') - (before.get(pid) ?? 0));
    } catch {
      // gone meanwhile
    }
  }
  return most * 1024;
}

