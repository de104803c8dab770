import { beforeEach, describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { fakePlatform, flushPlatform } from '../test/fakePlatform';
import { defaultSettings } from '../core/settings/appSettings';
import { useSettingsStore } from '../core/settings/settingsStore';
import { DownloadsView } from './DownloadsView';
import { formatDownloadBytes } from './downloadRows';
import { useDownloadsStore, type DownloadItem } from '../data/downloads/downloadsStore';

type Args = Record<string, unknown> | undefined;

function item(id: string, change: Partial<DownloadItem>): DownloadItem {
  return { id, attemptId: id, url: `https://h/${id}`, filename: `${id}.webm`, destPath: `/d/${id}.webm`, status: 'queued', downloadedBytes: 0, createdAt: 1, ...change };
}

const row = (id: string) => document.querySelector<HTMLElement>(`[data-download-id="${id}"]`)!;
const button = (id: string, name: string) => within(row(id)).getByRole('button', { name }) as HTMLButtonElement;
const bar = (id: string) => within(row(id)).getByRole('progressbar') as HTMLElement;

beforeEach(() => {
  fakePlatform.reset();
  fakePlatform.commands['path|resolve_directory'] = () => '/home/u/Downloads';
  fakePlatform.commands['path|join'] = (args: Args) => (args!.paths as string[]).join('/');
  fakePlatform.commands['opener|reveal_item_in_dir'] = () => null;
  fakePlatform.commands['opener|open_path'] = () => null;
  fakePlatform.commands.downloads_start = (args: Args) => args!.id;
  fakePlatform.commands.downloads_cancel = () => null;
  useSettingsStore.setState({ ...defaultSettings });
  useDownloadsStore.setState({ items: [] });
});

describe('formatDownloadBytes', () => {
  it.each([
    [0, '0 B'], [-5, '0 B'], [Number.NaN, '0 B'], [Infinity, '0 B'], [1, '1 B'], [1023, '1023 B'], [1280, '1.3 KB'],
    [10239, '10.0 KB'], [10240, '10 KB'], [1048575, '1024 KB'], [1048576, '1.0 MB'], [5 * 1024 ** 4, '5.0 TB'], [2048 * 1024 ** 4, '2048 TB'],
  ])('%s -> %s', (bytes, text) => expect(formatDownloadBytes(bytes)).toBe(text));
});

describe('DownloadsView', () => {
  it('shows the empty list and a disabled Clear Completed', () => {
    render(<DownloadsView />);
    expect(screen.getByText('No downloads yet. To save a file, open it in the media viewer and press Download, right-click a post that has a file and choose "Download Media", or right-click a catalog card and choose "Download OP Media".')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Clear Completed' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('0 active · 0 queued · 0 failed')).toBeTruthy();
  });

  it('draws each state with its sizes, bar and the actions that fit it', () => {
    useDownloadsStore.setState({
      items: [
        item('run', { status: 'downloading', downloadedBytes: 2048 }),
        item('part', { status: 'downloading', downloadedBytes: 512, totalBytes: 1024 }),
        item('over', { status: 'downloading', downloadedBytes: 5000, totalBytes: 1000 }),
        item('wait', { status: 'queued' }),
        item('bad', { status: 'failed', error: 'download failed: HTTP 404 Not Found' }),
        item('stop', { status: 'canceled', downloadedBytes: 300, totalBytes: 1000 }),
        item('done', { status: 'completed', downloadedBytes: 10, totalBytes: 0 }),
      ],
    });
    render(<DownloadsView />);
    expect(screen.getByText('3 active · 1 queued · 1 failed')).toBeTruthy();

    const cases: [string, string, string, string | null, string][] = [
      // id, status line, bar width, percent text, bar colour
      ['run', 'DOWNLOADING · 2.0 KB', '35%', null, 'bg-[var(--accent)]'],
      ['part', 'DOWNLOADING · 512 B / 1.0 KB', '50%', '50%', 'bg-[var(--accent)]'],
      ['over', 'DOWNLOADING · 4.9 KB / 1000 B', '100%', '100%', 'bg-[var(--accent)]'],
      ['wait', 'QUEUED · 0 B', '0%', null, 'bg-[var(--accent)]'],
      ['bad', 'FAILED · 0 B · download failed: HTTP 404 Not Found', '0%', null, 'bg-red-500'],
      ['stop', 'CANCELED · 300 B / 1000 B', '30%', '30%', 'bg-[var(--accent)]'],
      ['done', 'COMPLETED · 10 B', '100%', null, 'bg-emerald-500'],
    ];
    for (const [id, line, width, percent, colour] of cases) {
      expect(row(id).textContent).toContain(line);
      expect(bar(id).style.width).toBe(width);
      expect(bar(id).className).toContain(colour);
      expect(within(row(id)).queryByText(/^\d+%$/)?.textContent ?? null).toBe(percent);
    }

    const enabled = (id: string) =>
      ['Reveal', 'Open', 'Retry', 'Cancel', 'Remove'].filter((name) => !button(id, name).disabled);
    expect(enabled('run')).toEqual(['Cancel', 'Remove']);
    expect(enabled('wait')).toEqual(['Cancel', 'Remove']);
    expect(enabled('bad')).toEqual(['Retry', 'Remove']);
    expect(enabled('stop')).toEqual(['Retry', 'Remove']);
    expect(enabled('done')).toEqual(['Reveal', 'Open', 'Remove']);
    expect((screen.getByRole('button', { name: 'Clear Completed' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('runs the row actions', async () => {
    useDownloadsStore.setState({
      items: [item('done', { status: 'completed', destPath: '/d/x (1).webm' }), item('bad', { status: 'failed', error: 'x' })],
    });
    render(<DownloadsView />);
    fireEvent.click(button('done', 'Reveal'));
    fireEvent.click(button('done', 'Open'));
    await act(() => flushPlatform());
    expect(fakePlatform.invocations.filter((c) => c.command.startsWith('opener|'))).toEqual([
      { command: 'opener|reveal_item_in_dir', args: { path: '/d/x (1).webm' } },
      { command: 'opener|open_path', args: { path: '/d/x (1).webm' } },
    ]);
    fireEvent.click(button('bad', 'Retry'));
    await act(() => flushPlatform());
    expect(row('bad').dataset.status).toBe('downloading');
    fireEvent.click(screen.getByRole('button', { name: 'Clear Completed' }));
    expect(row('done')).toBeNull();
    fireEvent.click(button('bad', 'Remove'));
    expect(useDownloadsStore.getState().items).toEqual([]);
  });

  it('shows a cancel that the host refuses, and nothing changes', async () => {
    fakePlatform.commands.downloads_cancel = () => {
      throw new Error('unknown download id');
    };
    useDownloadsStore.setState({ items: [item('run', { status: 'downloading' })] });
    render(<DownloadsView />);
    fireEvent.click(button('run', 'Cancel'));
    await act(() => flushPlatform());
    expect(screen.getByRole('alert').textContent).toBe('Could not cancel “run.webm”: unknown download id');
    expect(row('run').dataset.status).toBe('downloading');
    // The download's final event settles the item, and the notice goes.
    act(() => useDownloadsStore.getState()._markCompleted('run', '/d/run.webm', 1));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each(['', '   '])('a blank folder (%j) counts as unset: the default line, and Reveal opens the default folder', async (blank) => {
    useSettingsStore.setState({ downloadsDirectory: blank });
    render(<DownloadsView />);
    expect(screen.getByText('(Default: Downloads/Driftwell)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reveal' }));
    await act(() => flushPlatform());
    expect(fakePlatform.invocations.at(-1)).toEqual({ command: 'opener|reveal_item_in_dir', args: { path: '/home/u/Downloads/Driftwell' } });
  });

  it('edits the folder rules', async () => {
    fakePlatform.commands['dialog|open'] = () => '/media/disk/dl';
    render(<DownloadsView />);
    expect(screen.getByText('(Default: Downloads/Driftwell)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reveal' }));
    await act(() => flushPlatform());
    expect(fakePlatform.invocations.at(-1)).toEqual({ command: 'opener|reveal_item_in_dir', args: { path: '/home/u/Downloads/Driftwell' } });

    fireEvent.click(screen.getByRole('button', { name: 'Choose…' }));
    await act(() => flushPlatform());
    expect(fakePlatform.invocations.find((c) => c.command === 'dialog|open')?.args).toEqual({
      options: { directory: true, multiple: false, title: 'Choose Downloads Folder' },
    });
    expect(useSettingsStore.getState().downloadsDirectory).toBe('/media/disk/dl');
    expect(screen.getByText('/media/disk/dl')).toBeTruthy();

    fakePlatform.commands['dialog|open'] = () => null;
    fireEvent.click(screen.getByRole('button', { name: 'Choose…' }));
    await act(() => flushPlatform());
    expect(useSettingsStore.getState().downloadsDirectory).toBe('/media/disk/dl');
    fireEvent.click(screen.getByRole('button', { name: 'Use Default' }));
    expect(useSettingsStore.getState().downloadsDirectory).toBeNull();

    fireEvent.change(screen.getByLabelText('Videos Folder'), { target: { value: ' clips ' } });
    expect(useSettingsStore.getState().downloadsVideosFolder).toBe(' clips ');
    fireEvent.click(screen.getByLabelText('Enabled'));
    expect(useSettingsStore.getState().downloadsSortByType).toBe(false);
    expect(screen.queryByLabelText('Videos Folder')).toBeNull();
    fireEvent.click(screen.getByLabelText('Enabled'));
    expect((screen.getByLabelText('Videos Folder') as HTMLInputElement).value).toBe(' clips ');
  });
});
