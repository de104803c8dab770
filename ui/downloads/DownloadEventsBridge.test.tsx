import { beforeEach, describe, expect, it } from 'vitest';
import { act, render } from '@testing-library/react';
import { fakePlatform, flushPlatform } from '../test/fakePlatform';
import { DOWNLOAD_EVENTS } from '../data/downloads/downloadEvents';
import { DownloadEventsBridge } from './DownloadEventsBridge';
import { useDownloadsStore } from '../data/downloads/downloadsStore';

const listening = () => DOWNLOAD_EVENTS.filter((e) => (fakePlatform.listeners.get(e)?.size ?? 0) > 0);

beforeEach(() => {
  fakePlatform.reset();
  useDownloadsStore.setState({
    items: [{ id: 'i1', attemptId: 'a1', url: 'u', filename: 'f', destPath: '/d/f', status: 'downloading', downloadedBytes: 0, createdAt: 1 }],
  });
});

describe('DownloadEventsBridge', () => {
  it('feeds all four events into the queue while mounted, and lets go of them on unmount', async () => {
    const view = render(<DownloadEventsBridge />);
    await act(() => flushPlatform());
    expect(listening()).toEqual([...DOWNLOAD_EVENTS]);
    act(() => fakePlatform.emit('downloads://progress', { id: 'a1', downloaded_bytes: 5, total_bytes: 10 }));
    expect(useDownloadsStore.getState().items[0]).toMatchObject({ downloadedBytes: 5, totalBytes: 10 });
    act(() => fakePlatform.emit('downloads://failed', { id: 'a1', error: 'stream error: boom' }));
    expect(useDownloadsStore.getState().items[0]).toMatchObject({ status: 'failed', error: 'stream error: boom' });
    view.unmount();
    expect(listening()).toEqual([]);
  });

  it('an unmount before the last subscription releases all of them once they are in place', async () => {
    const view = render(<DownloadEventsBridge />);
    view.unmount();
    await act(() => flushPlatform());
    expect(listening()).toEqual([]);
  });

  it('a refused subscription ends the chain there', async () => {
    const listen = fakePlatform.listen;
    fakePlatform.listen = async (event, handler) => {
      if (event === 'downloads://failed') throw new Error('Command event|listen not allowed by ACL');
      return listen(event, handler);
    };
    try {
      render(<DownloadEventsBridge />);
      await act(() => flushPlatform());
      expect(listening()).toEqual(['downloads://progress', 'downloads://completed']);
    } finally {
      fakePlatform.listen = listen;
    }
  });
});
