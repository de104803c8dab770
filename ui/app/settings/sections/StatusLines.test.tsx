// Each section's outcome line in the tone of what happened: a failure or a
// refusal is a red alert, a success a green status, in both themes.
import { screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../../test/fakePlatform';
import { MAX_IMPORT_BYTES } from '../../../data/backup/importedRecords';
import { createUpdateOperations } from '../../../core/bridge/updateBridge';
import type { StatusTone } from '../rows';
import { chooseFile, click, renderSettings, settle, statusLine, warmUp } from '../testing/renderSettings';

// Each test loads the page's modules afresh; a busy machine can take a while.
vi.setConfig({ testTimeout: 30_000 });
beforeAll(warmUp, 30_000);

afterEach(() => {
  vi.doUnmock('../../../core/buildConfig');
  vi.restoreAllMocks();
});

const press = async (name: string) => {
  await click(screen.getByRole('button', { name }));
  await settle();
};
const file = (text: string, name = 'in.json') => new File([text], name, { type: 'application/json' });
const huge = () => {
  const f = file('{"version":1}');
  Object.defineProperty(f, 'size', { value: MAX_IMPORT_BYTES + 1 });
  return f;
};
const unreadable = () => {
  const f = file('{"version":1}', 'gone.json');
  vi.spyOn(f, 'text').mockRejectedValue(new Error('the file was removed'));
  return f;
};
/** Presses `button` with the platform refusing what it asks for. */
const refused = (fault: 'failClipboard' | 'failOpener', reason: string, button: string) => async () => {
  fakePlatform[fault] = reason;
  await press(button);
};
const feed = (answer: () => unknown) => async () => {
  Object.assign(fakePlatform, createUpdateOperations(fakePlatform));
  fakePlatform.commands['updater|check'] = answer;
  await press('Check Now');
};

const cases: [section: string, outcome: string, run: () => Promise<void>, opening: string, tone: StatusTone][] = [
  ['Cross-device Sync', 'pack copied', () => press('Copy Pack'), 'Sync pack copied', 'success'],
  ['Cross-device Sync', 'clipboard refused', refused('failClipboard', 'no display', 'Copy Pack'), 'Could not copy the sync pack', 'error'],
  ['Cross-device Sync', 'pack imported', () => chooseFile('Sync pack file', file('{"version":1,"bookmarks":[]}')), 'Synced 0 bookmarks', 'success'],
  ['Cross-device Sync', 'pack of another version', () => chooseFile('Sync pack file', file('[]')), 'Unsupported sync pack version.', 'error'],
  ['Cross-device Sync', 'pack not JSON', () => chooseFile('Sync pack file', file('{')), 'Invalid sync pack. The file is not valid JSON.', 'error'],
  ['Cross-device Sync', 'pack too large', () => chooseFile('Sync pack file', huge()), 'Invalid sync pack. The file is larger', 'error'],
  ['Cross-device Sync', 'pack unreadable', () => chooseFile('Sync pack file', unreadable()), 'Could not read gone.json', 'error'],
  ['Backup & Restore', 'backup restored', () => chooseFile('Backup file', file('{"version":1,"bookmarks":[]}')), 'Backup restored successfully.', 'success'],
  ['Backup & Restore', 'backup empty', () => chooseFile('Backup file', file('  ')), 'Invalid backup file. The file is empty.', 'error'],
  ['Backup & Restore', 'backup of another version', () => chooseFile('Backup file', file('{"version":2}')), 'Unsupported backup version.', 'error'],
  ['Backup & Restore', 'backup too large', () => chooseFile('Backup file', huge()), 'Invalid backup file. The file is larger', 'error'],
  ['Updater', 'update available', feed(() => ({ rid: 1, currentVersion: '0.1.46', version: '0.1.47', date: null, body: null, rawJson: {} })), 'Update 0.1.47 is available.', 'success'],
  ['Updater', 'no update', feed(() => null), 'No update available.', 'success'],
  [
    'Updater',
    'check failed',
    feed(() => {
      throw new Error('feed answered 500');
    }),
    'Update check failed',
    'error',
  ],
  ['Updater', 'logs cleared', () => press('Clear Logs'), 'Updater diagnostics cleared.', 'success'],
  [
    'Updater',
    'restart failed',
    async () => {
      vi.spyOn(fakePlatform, 'relaunch').mockRejectedValue(new Error('exec failed'));
      await press('Repair & Relaunch');
    },
    'Restart failed',
    'error',
  ],
  ['About', 'link refused', refused('failOpener', 'no handler for https', 'Privacy Policy'), 'Could not open Privacy Policy', 'error'],
];

/** What a line looks like: its role and its text colour in the light and the dark theme. */
function look(line: HTMLElement) {
  const colour = (prefix: string) => line.className.match(new RegExp(`(?:^|\\s)${prefix}text-(\\w+)-\\d+(?:\\s|$)`))?.[1];
  return { role: line.getAttribute('role'), light: colour(''), dark: colour('dark:') };
}

const expected: Record<StatusTone, ReturnType<typeof look>> = {
  success: { role: 'status', light: 'green', dark: 'green' },
  error: { role: 'alert', light: 'red', dark: 'red' },
};

describe('status line tone', () => {
  it.each(cases)('%s: %s', async (title, _outcome, run, opening, tone) => {
    await renderSettings();
    await run();
    const line = statusLine(title);
    expect(line?.textContent?.startsWith(opening), `${title} shows "${line?.textContent}"`).toBe(true);
    expect(look(line!)).toEqual(expected[tone]);
  });
});
