import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';

async function fresh() {
  vi.resetModules();
  const mod = await import('./saveTextFile');
  const view = await import('./SavedFileNotice');
  return { ...mod, SavedFileNotice: view.SavedFileNotice };
}

let clicked: { href: string; download: string; blob: Blob }[];
let revoked: string[];
const blobs = new Map<string, Blob>();

beforeEach(() => {
  fakePlatform.reset();
  clicked = [];
  revoked = [];
  let n = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation((b: Blob | MediaSource) => {
    const url = `blob:driftwell://localhost/${++n}`;
    blobs.set(url, b as Blob);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url: string) => void revoked.push(url));
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.getAttribute('href')!, download: this.download, blob: blobs.get(this.getAttribute('href')!)! });
  });
  fakePlatform.commands['opener|reveal_item_in_dir'] = () => null;
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('saving a text file', () => {
  it('downloads the text as a typed UTF-8 blob, keeps the URL until the host answers, then shows where it went', async () => {
    const m = await fresh();
    render(<m.SavedFileNotice />);
    const saving = m.saveTextFile('héllo', 'x.md', 'text/markdown');
    await act(() => flushPlatform());
    expect(clicked.map((c) => c.download)).toEqual(['x.md']);
    expect(clicked[0].blob.type).toBe('text/markdown');
    expect(Array.from(new Uint8Array(await clicked[0].blob.arrayBuffer()))).toEqual([104, 195, 169, 108, 108, 111]);
    expect(document.querySelectorAll('a[download]')).toHaveLength(0);
    expect(revoked).toEqual([]);

    // An answer about another URL is not this save's.
    fakePlatform.emit(m.PAGE_FILE_SAVED, { url: 'blob:driftwell://localhost/other', file_name: 'x.md', path: '/h/Downloads/x.md' });
    expect(revoked).toEqual([]);
    await act(async () => {
      fakePlatform.emit(m.PAGE_FILE_SAVED, { url: clicked[0].href, file_name: 'x.md', path: '/h/Downloads/x (1).md' });
    });
    expect(await saving).toEqual({ fileName: 'x (1).md', path: '/h/Downloads/x (1).md' });
    expect(revoked).toEqual([clicked[0].href]);
    expect(screen.getByTestId('saved-file-notice').textContent).toContain('Saved x (1).md to Downloads');
    fireEvent.click(screen.getByRole('button', { name: 'Reveal' }));
    expect(fakePlatform.invocations.at(-1)).toEqual({ command: 'opener|reveal_item_in_dir', args: { path: '/h/Downloads/x (1).md' } });
  });

  it('shows why a save failed, and gives up on a host that never answers', async () => {
    const m = await fresh();
    render(<m.SavedFileNotice />);
    const failing = m.saveTextFile('{}', 'b.json', 'application/json');
    await act(() => flushPlatform());
    await act(async () => {
      fakePlatform.emit(m.PAGE_FILE_FAILED, { url: clicked[0].href, file_name: 'b.json', error: 'No space left on device' });
    });
    expect(await failing).toEqual({ fileName: 'b.json', error: 'No space left on device' });
    expect(screen.getByTestId('saved-file-notice').textContent).toBe('Could not save b.json: No space left on device×');
    expect(screen.queryByRole('button', { name: 'Reveal' })).toBeNull();

    vi.useFakeTimers();
    const silent = m.saveTextFile('{}', 'c.json', 'application/json');
    await vi.advanceTimersByTimeAsync(10);
    expect(revoked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(m.SAVE_ANSWER_TIMEOUT_MS);
    expect((await silent).error).toBe('the save did not finish');
    expect(revoked).toHaveLength(2);
  });

  it('a host that refuses the event listener is reported, not thrown', async () => {
    const m = await fresh();
    fakePlatform.listen = () => Promise.reject(new Error('event|listen not allowed'));
    expect(await m.saveTextFile('a', 'a.txt', 'text/plain')).toEqual({ fileName: 'a.txt', error: 'event|listen not allowed' });
    expect(clicked).toEqual([]);
  });
});
