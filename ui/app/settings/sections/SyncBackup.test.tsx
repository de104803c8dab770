import { act, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../../test/fakePlatform';
import { MAX_IMPORT_BYTES } from '../../../data/backup/importedRecords';
import { persistKeys } from '../../../core/persist/persistKeys';
import { chooseFile, click, renderSettings, section, settle, statusLine, warmUp } from '../testing/renderSettings';

// Each test loads the page's modules afresh; a busy machine can take a while.
vi.setConfig({ testTimeout: 30_000 });
beforeAll(warmUp, 30_000);

let saved: { name: string; blob: Blob }[];
beforeEach(() => {
  saved = [];
  const blobs = new Map<string, Blob>();
  vi.spyOn(URL, 'createObjectURL').mockImplementation((b: Blob | MediaSource) => {
    const url = `blob:driftwell://localhost/${blobs.size + 1}`;
    blobs.set(url, b as Blob);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    saved.push({ name: this.download, blob: blobs.get(this.getAttribute('href')!)! });
  });
});
afterEach(() => {
  vi.doUnmock('../../../core/buildConfig');
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const bookmark = (boardId: string, postNo: number) => ({ id: `${boardId}/${postNo}`, boardId, threadNo: 1, postNo, timestamp: 1_700_000_000_000, postSnippet: 'hi' });
const SEED = {
  [persistKeys.bookmarks]: { bookmarks: [bookmark('g', 1)] },
  [persistKeys.filters]: { filters: [{ id: 'r1', enabled: true, type: 'keyword', action: 'hide', pattern: 'spam' }], profiles: [], activeProfileId: null },
};

const fileInput = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

const json = (value: unknown, name = 'pack.json') => new File([JSON.stringify(value)], name, { type: 'application/json' });
const status = (title: string) => statusLine(title)?.textContent ?? null;

describe('cross-device sync', () => {
  it('copies the compact pack to the clipboard and says so; a refused copy says why', async () => {
    await renderSettings({ seed: SEED });
    await click(screen.getByRole('button', { name: 'Copy Pack' }));
    await settle();
    expect(fakePlatform.copied).toHaveLength(1);
    const pack = JSON.parse(fakePlatform.copied[0]);
    expect([pack.version, pack.bookmarks, pack.filters.map((r: { id: string }) => r.id)]).toEqual([1, [bookmark('g', 1)], ['r1']]);
    expect(fakePlatform.copied[0]).not.toContain('\n');
    expect(status('Cross-device Sync')).toBe('Sync pack copied to clipboard.');
    fakePlatform.failClipboard = 'no display';
    await click(screen.getByRole('button', { name: 'Copy Pack' }));
    await settle();
    expect(status('Cross-device Sync')).toBe('Could not copy the sync pack: no display');
  });

  it('exports the indented pack and the backup as dated JSON files without a status line', async () => {
    await renderSettings({ seed: SEED });
    await click(screen.getByRole('button', { name: 'Export File' }));
    await click(screen.getByRole('button', { name: 'Export' }));
    await settle();
    const date = new Date().toISOString().slice(0, 10);
    expect(saved.map((s) => [s.name, s.blob.type])).toEqual([
      [`driftwell-sync-pack-${date}.json`, 'application/json'],
      [`driftwell-backup-${date}.json`, 'application/json'],
    ]);
    const [pack, backup] = await Promise.all(saved.map((s) => s.blob.text()));
    expect(pack.split('\n')[1]).toBe('  "version": 1,');
    expect(JSON.parse(backup).bookmarks).toEqual([bookmark('g', 1)]);
    expect([status('Cross-device Sync'), status('Backup & Restore')]).toEqual([null, null]);
  });

  it('imports a chosen file, twice when chosen twice, and the input lets go of it each time', async () => {
    const { filters } = await renderSettings({ seed: SEED });
    const file = json({ version: 1, bookmarks: [bookmark('a', 7), { postNo: 1 }], filters: [] });
    await chooseFile('Sync pack file', file);
    expect(status('Cross-device Sync')).toBe('Synced 1 bookmark, 0 filters, and 0 archive records. Skipped 1 malformed record.');
    expect(fileInput('Sync pack file').value).toBe('');
    expect(filters.getState().filters).toEqual([]);
    await act(async () => void filters.getState().addFilter({ enabled: true, type: 'keyword', action: 'hide', pattern: 'again' }));
    await chooseFile('Sync pack file', file);
    expect(filters.getState().filters).toEqual([]);
  });

  it('refuses a file over the size limit without reading it, and a bad file with its reason', async () => {
    const { filters } = await renderSettings({ seed: SEED });
    const huge = json({ version: 1, filters: [] });
    Object.defineProperty(huge, 'size', { value: MAX_IMPORT_BYTES + 1 });
    const text = vi.spyOn(huge, 'text');
    await chooseFile('Sync pack file', huge);
    expect(status('Cross-device Sync')).toBe('Invalid sync pack. The file is larger than 16 MiB.');
    expect(text).not.toHaveBeenCalled();
    await chooseFile('Backup file', new File(['{"version":3}'], 'b.json'));
    expect(status('Backup & Restore')).toBe('Unsupported backup version. The file gives the version 3; this installation reads version 1.');
    expect(filters.getState().filters).toHaveLength(1);
  });

  it('a file that cannot be read says so and changes nothing', async () => {
    const { filters } = await renderSettings({ seed: SEED });
    const broken = json({ version: 1, filters: [] }, 'gone.json');
    vi.spyOn(broken, 'text').mockRejectedValue(new Error('the file was removed'));
    await chooseFile('Sync pack file', broken);
    expect(status('Cross-device Sync')).toBe('Could not read gone.json: the file was removed');
    expect(filters.getState().filters).toHaveLength(1);
  });
});

describe('backup and restore', () => {
  it('restores a chosen backup and says what it restored; the status line clears after a while', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { settings } = await renderSettings({ seed: SEED });
    await chooseFile('Backup file', json({ version: 1, settings: { theme: 'light' }, bookmarks: [bookmark('b', 2)], hiddenPosts: [{}] }, 'backup.json'));
    const text = 'Backup restored successfully. Applied 1 setting and added 1 bookmark. Hidden posts in the file are not restored.';
    expect(status('Backup & Restore')).toBe(text);
    expect(settings.getState().theme).toBe('light');
    await act(async () => void vi.advanceTimersByTime(text.length * 50 + 10));
    expect(status('Backup & Restore')).toBeNull();
  });

  it('after importing odd but well-typed values every section still renders', async () => {
    await renderSettings({ seed: SEED });
    await chooseFile(
      'Sync pack file',
      json({
        version: 1,
        settings: { theme: 'neon', accentColor: '__proto__', fontDesign: 'constructor', selectedSource: 'nowhere', showNsfw: true, fontScale: 40, defaultBoardViewMode: '' },
        filterProfiles: [{ id: 'p', name: '<b>bold</b>', filters: [{ id: 'x', enabled: 'yes' }], createdAt: 0, updatedAt: 8.64e15 }],
        activeFilterProfileId: 'p',
      }),
    );
    expect(status('Cross-device Sync')).toBe('Synced 0 bookmarks, 0 filters, and 0 archive records. Skipped 1 malformed record.');
    expect(section('Filters').getByText('<b>bold</b>')).toBeTruthy();
    expect(section('Source')).toBeTruthy();
    expect(screen.getByText('Font Scale (40.0x)')).toBeTruthy();
  });
});

describe('the grey buttons of the archive, sync, backup and about sections', () => {
  it('take zinc-400 text in the dark look, zinc-300 for Open Archives', async () => {
    await renderSettings();
    const darkText = (sectionTitle: string, name: string) =>
      section(sectionTitle)
        .getByRole('button', { name })
        .className.split(' ')
        .filter((c) => c.startsWith('dark:text-'));
    expect([
      darkText('Archive Rescue', 'Open Archives'),
      darkText('Cross-device Sync', 'Export File'),
      darkText('Cross-device Sync', 'Import File'),
      darkText('Backup & Restore', 'Import'),
      darkText('About', 'Contact Support'),
    ]).toEqual([['dark:text-zinc-300'], ['dark:text-zinc-400'], ['dark:text-zinc-400'], ['dark:text-zinc-400'], ['dark:text-zinc-400']]);
  });
});
