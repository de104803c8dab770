import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import type { CollectionItemFields } from '../../data/library';

async function setUp() {
  vi.resetModules();
  const [store, view, viewer, backup] = await Promise.all([
    import('../../data/library'),
    import('./CollectionsView'),
    import('../../data/thread'),
    import('../../data/backup/backup'),
  ]);
  await act(() => flushPlatform());
  const saved: [string, string, string][] = [];
  vi.spyOn(backup, 'downloadTextFile').mockImplementation((c, f, t) => void saved.push([c, f, t]));
  return { store: store.useCollectionsStore, viewer: viewer.useMediaViewerStore, saved, View: view.CollectionsView };
}

const medium = (postNo: number, imageHash?: string, extra: Partial<CollectionItemFields> = {}): CollectionItemFields => ({
  boardId: 'g',
  threadNo: 1,
  postNo,
  url: `https://i.example/g/${postNo}.webm`,
  thumbnailUrl: `https://i.example/g/${postNo}s.jpg`,
  type: 'video',
  ...(imageHash ? { imageHash } : {}),
  ...extra,
});

const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
const tiles = () => screen.queryAllByTestId('collection-tile');
const dupBadges = () => screen.queryAllByText('DUP');

beforeEach(() => {
  fakePlatform.reset();
  localStorage.clear();
});

describe('collections list', () => {
  it('creates from the field or a default name, opens the new one, and deletes a card without opening it', async () => {
    const { store, View } = await setUp();
    render(<View />);
    expect(screen.getByText('No collections')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('New collection name...'), { target: { value: '  Cats  ' } });
    fireEvent.keyDown(screen.getByPlaceholderText('New collection name...'), { key: 'Enter' });
    expect(screen.getByRole('heading', { name: 'Cats' })).toBeTruthy();
    expect(screen.getByText('Empty collection')).toBeTruthy();
    click('‹ Back to Collections');
    click('Create');
    click('‹ Back to Collections');
    click('Create');
    expect(store.getState().collections.map((c) => c.name)).toEqual(['Cats', 'Collection 2', 'Collection 3']);
    click('‹ Back to Collections');
    const cards = screen.getAllByTestId('collection-card');
    fireEvent.click(within(cards[0]).getByTitle('Delete collection'));
    expect(screen.getAllByTestId('collection-card')).toHaveLength(2);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Collections');
  });
});

describe('one collection', () => {
  async function openFilled() {
    const t = await setUp();
    const id = t.store.getState().createCollection(' My Cats! 2024 ');
    const other = t.store.getState().createCollection('Other');
    // Two hashes shared: h1 by three items, h2 by two; one item without a hash, one unique.
    for (const [no, hash] of [[1, 'h1'], [2, 'h2'], [3, 'h1'], [4, undefined], [5, 'h2'], [6, 'h1'], [7, 'solo']] as const) {
      t.store.getState().addItem(id, medium(no, hash, no === 1 ? { filename: 'first' } : {}));
    }
    render(<t.View />);
    fireEvent.click(screen.getAllByTestId('collection-card')[0]);
    return { ...t, id, other };
  }

  it('marks duplicates, filters them, and shows "No duplicates found" once none is shared', async () => {
    const { store, id } = await openFilled();
    expect(screen.getByText('7 items')).toBeTruthy();
    expect(dupBadges()).toHaveLength(5);
    click('Duplicates 2');
    expect(tiles()).toHaveLength(5);
    for (const no of [2, 5, 3, 6]) {
      const item = store.getState().getCollection(id)!.items.find((i) => i.postNo === no)!;
      act(() => store.getState().removeItem(id, item.id));
    }
    expect(screen.getByText('No duplicates found')).toBeTruthy();
    click('Duplicates On');
    expect(tiles()).toHaveLength(3);
    expect(screen.queryByRole('button', { name: /^Duplicates/ })).toBeNull();
  });

  it('Select All under duplicate-only picks the duplicates; the selection outlives the filter; export and remove act on it', async () => {
    const { store, id, saved } = await openFilled();
    click('Select');
    expect((screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement).disabled).toBe(true);
    click('Duplicates 2');
    click('Select All');
    click('Duplicates On');
    expect(tiles()).toHaveLength(7);
    expect(screen.getAllByTitle('Deselect')).toHaveLength(5);
    click('Export (5)');
    const [[content, fileName, type]] = saved;
    expect([fileName, type]).toEqual(['driftwell-my-cats-2024-selection.json', 'application/json']);
    const file = JSON.parse(content);
    expect(Object.keys(file)).toEqual(['exportedAt', 'collectionId', 'collectionName', 'items']);
    expect([file.collectionId, file.collectionName]).toEqual([id, ' My Cats! 2024 ']);
    expect(file.items.map((i: { postNo: number }) => i.postNo)).toEqual([1, 2, 3, 5, 6]);
    expect(Object.keys(file.items[1])).not.toContain('filename');
    click('Remove (5)');
    expect(store.getState().getCollection(id)!.items.map((i) => i.postNo)).toEqual([4, 7]);
    expect(screen.getByRole('button', { name: 'Done' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Remove' })).toBeTruthy();
  });

  it('opens the viewer on the whole collection, at the clicked tile, also under duplicate-only', async () => {
    const { viewer } = await openFilled();
    click('Duplicates 2');
    fireEvent.click(tiles()[1]);
    const { isOpen, items, currentIndex, openOrigin } = viewer.getState();
    expect([isOpen, items.length, currentIndex, openOrigin]).toEqual([true, 7, 1, null]);
    expect(items[0]).toEqual({
      url: 'https://i.example/g/1.webm',
      thumbnailUrl: 'https://i.example/g/1s.jpg',
      type: 'video',
      post: { no: 1, resto: 1, md5: 'h1', ext: '.webm' },
      boardId: 'g',
      filename: 'first',
    });
    expect(items[3].post).not.toHaveProperty('md5');
  });

  it('a dropped tile is copied into the chip\'s collection; malformed or outside drops are ignored', async () => {
    const { store, other, id } = await openFilled();
    const chip = screen.getByTestId('collection-drop-chip');
    expect(chip.textContent).toBe('Other (0)');
    expect(chip.getAttribute('title')).toBe('Drop media here to copy into Other');
    const data = new Map<string, string>();
    const dataTransfer = { setData: (k: string, v: string) => data.set(k, v), getData: (k: string) => data.get(k) ?? '', effectAllowed: '' };
    fireEvent.dragStart(tiles()[0], { dataTransfer });
    expect(dataTransfer.effectAllowed).toBe('copy');
    fireEvent.dragOver(chip, { dataTransfer });
    fireEvent.drop(chip, { dataTransfer });
    fireEvent.drop(chip, { dataTransfer });
    const copied = store.getState().getCollection(other)!.items;
    expect(copied.map((i) => [i.postNo, i.filename, i.imageHash])).toEqual([[1, 'first', 'h1']]);
    expect(copied[0].id).not.toBe(store.getState().getCollection(id)!.items[0].id);
    expect(store.getState().lastUsedCollectionId).toBe(other);

    for (const bad of ['', 'not json', '{"fromCollectionId":"x"}', JSON.stringify({ item: { ...medium(9), type: 'flash' } }), JSON.stringify({ item: { ...medium(9), postNo: '9' } })]) {
      fireEvent.drop(chip, { dataTransfer: { getData: () => bad } });
    }
    expect(store.getState().getCollection(other)!.items).toHaveLength(1);
    expect(store.getState().getCollection(id)!.items).toHaveLength(7);
  });
});
