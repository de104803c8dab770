import { useMemo, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { EmptyState } from '../../core/controls/EmptyState';
import { useMediaViewerStore } from '../../data/thread';
import { downloadTextFile } from '../../data/backup/backup';
import {
  DRAG_TYPE,
  collectionExportFileName,
  collectionExportText,
  droppedItem,
  duplicateHashes,
  toMediaItem,
} from './collectionMedia';
import { CollectionCoverImage, CollectionItemTile } from './CollectionItemTile';
import { newCollectionName, useCollectionsStore, type MediaCollection } from '../../data/library';
import { countText } from '../../core/countText';

const chip = 'rounded-full px-3 py-1 text-xs font-semibold';
const chipOff = 'bg-zinc-100 text-zinc-700 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-200 dark:hover:bg-zinc-700';
const chipOn = 'bg-[var(--accent)] text-white';

/** The media collections: a list of cards, and one collection's media as a grid. */
export function CollectionsView() {
  const { collections, createCollection, deleteCollection, addItem, removeItem } = useCollectionsStore(
    useShallow((s) => ({
      collections: s.collections,
      createCollection: s.createCollection,
      deleteCollection: s.deleteCollection,
      addItem: s.addItem,
      removeItem: s.removeItem,
    })),
  );
  const openMedia = useMediaViewerStore((s) => s.openMedia);
  const [openId, setOpenId] = useState<string | null>(null);
  const [newName, setNewName] = useState('');
  const [duplicateOnly, setDuplicateOnly] = useState(false);
  const [selectionMode, setSelectionMode] = useState(false);
  const [selectedIds, setSelectedIds] = useState<Set<string>>(() => new Set());
  const [dropTarget, setDropTarget] = useState<string | null>(null);

  const open = collections.find((c) => c.id === openId) ?? null;
  const others = useMemo(() => collections.filter((c) => c.id !== openId), [collections, openId]);
  const dupes = useMemo(() => duplicateHashes(open?.items ?? []), [open]);
  const visible = useMemo(
    () => (open ? (duplicateOnly ? open.items.filter((i) => i.imageHash && dupes.has(i.imageHash)) : open.items) : []),
    [open, duplicateOnly, dupes],
  );
  const selected = useMemo(() => (open ? open.items.filter((i) => selectedIds.has(i.id)) : []), [open, selectedIds]);
  const n = selected.length;

  const enter = (id: string | null) => {
    setOpenId(id);
    setDuplicateOnly(false);
    setSelectionMode(false);
    setSelectedIds(new Set());
  };
  const create = () => {
    const name = newCollectionName(newName, collections.length);
    const id = createCollection(name);
    setNewName('');
    enter(id);
  };
  const toggle = (id: string) =>
    setSelectedIds((s) => {
      const next = new Set(s);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  if (!open) {
    return (
      <div className="mx-auto w-full max-w-5xl p-6" data-testid="collections-view">
        <h1 className="mb-4 text-2xl font-bold text-zinc-900 dark:text-zinc-100">Collections</h1>
        <div className="mb-5 flex gap-2">
          <input
            type="text"
            value={newName}
            placeholder="New collection name..."
            onChange={(e) => setNewName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') create();
            }}
            className="min-w-0 flex-1 rounded-lg bg-zinc-100 px-3 py-2 text-sm text-zinc-900 outline-none placeholder:text-zinc-400 focus:ring-1 focus:ring-[var(--accent)] dark:bg-zinc-900 dark:text-zinc-100"
          />
          <button type="button" onClick={create} className="rounded-lg bg-[var(--accent)] px-4 py-2 text-sm font-semibold text-white hover:opacity-90">
            Create
          </button>
        </div>
        {collections.length === 0 ? (
          <EmptyState title="No collections" description="Create a collection to organize your favorite media across threads." />
        ) : (
          <div className="grid grid-cols-2 gap-4 sm:grid-cols-3 md:grid-cols-4">
            {collections.map((c) => (
              <CollectionCard key={c.id} collection={c} onOpen={() => enter(c.id)} onDelete={() => deleteCollection(c.id)} />
            ))}
          </div>
        )}
      </div>
    );
  }

  return (
    <div className="mx-auto w-full max-w-6xl p-6" data-testid="collection-screen">
      <button type="button" onClick={() => enter(null)} className="mb-3 text-sm font-medium text-[var(--accent-text)] hover:underline">
        ‹ Back to Collections
      </button>
      <div className="mb-4 flex flex-wrap items-center gap-2">
        <h1 className="mr-1 text-2xl font-bold break-all text-zinc-900 dark:text-zinc-100">{open.name}</h1>
        <span className="mr-2 text-sm text-zinc-500">{countText(open.items.length, 'item')}</span>
        {dupes.size > 0 || duplicateOnly ? (
          <button type="button" onClick={() => setDuplicateOnly((d) => !d)} className={`${chip} ${duplicateOnly ? chipOn : chipOff}`}>
            {duplicateOnly ? 'Duplicates On' : `Duplicates ${dupes.size}`}
          </button>
        ) : null}
        <button
          type="button"
          onClick={() => {
            if (selectionMode) setSelectedIds(new Set());
            setSelectionMode((m) => !m);
          }}
          className={`${chip} ${selectionMode ? chipOn : chipOff}`}
        >
          {selectionMode ? 'Done' : 'Select'}
        </button>
        {selectionMode ? (
          <>
            <button type="button" onClick={() => setSelectedIds(new Set(visible.map((i) => i.id)))} className={`${chip} ${chipOff}`}>
              Select All
            </button>
            <button type="button" onClick={() => setSelectedIds(new Set())} className={`${chip} ${chipOff}`}>
              Clear
            </button>
            <button
              type="button"
              disabled={n === 0}
              onClick={() => {
                if (n === 0) return;
                downloadTextFile(collectionExportText(open, selected), collectionExportFileName(open.name), 'application/json');
              }}
              className={`${chip} ${chipOff} disabled:cursor-not-allowed disabled:opacity-40`}
            >
              {n === 0 ? 'Export' : `Export (${n})`}
            </button>
            <button
              type="button"
              disabled={n === 0}
              onClick={() => {
                if (n === 0) return;
                for (const item of selected) removeItem(open.id, item.id);
                setSelectedIds(new Set());
              }}
              className={`${chip} bg-red-600 text-white hover:bg-red-500 disabled:cursor-not-allowed disabled:opacity-40`}
            >
              {n === 0 ? 'Remove' : `Remove (${n})`}
            </button>
          </>
        ) : null}
      </div>
      {others.length > 0 ? (
        <div className="mb-4 rounded-xl border border-zinc-200 p-3 dark:border-zinc-800">
          <div className="mb-2 text-[11px] font-semibold tracking-wide text-zinc-500 uppercase">Drag Items To Another Collection</div>
          <div className="flex flex-wrap gap-2">
            {others.map((c) => (
              <button
                key={c.id}
                type="button"
                data-testid="collection-drop-chip"
                title={`Drop media here to copy into ${c.name}`}
                onDragOver={(e) => {
                  e.preventDefault();
                  setDropTarget(c.id);
                }}
                onDragLeave={() => setDropTarget((t) => (t === c.id ? null : t))}
                onDrop={(e) => {
                  e.preventDefault();
                  setDropTarget(null);
                  const fields = droppedItem(e.dataTransfer.getData(DRAG_TYPE));
                  if (fields) addItem(c.id, fields);
                }}
                className={`${chip} ${dropTarget === c.id ? chipOn : chipOff}`}
              >
                {c.name} ({c.items.length})
              </button>
            ))}
          </div>
        </div>
      ) : null}
      {visible.length === 0 ? (
        open.items.length === 0 ? (
          <EmptyState title="Empty collection" description="Add media from the media viewer using the collection button." />
        ) : (
          <EmptyState title="No duplicates found" description="Try turning off duplicate-only mode to see all items." />
        )
      ) : (
        <div className="grid grid-cols-3 gap-2 sm:grid-cols-4 md:grid-cols-5 lg:grid-cols-6">
          {visible.map((item) => (
            <CollectionItemTile
              key={item.id}
              item={item}
              collection={open}
              isDuplicate={!!item.imageHash && dupes.has(item.imageHash)}
              selectionMode={selectionMode}
              selected={selectedIds.has(item.id)}
              onSelectToggle={() => toggle(item.id)}
              onRemove={() => removeItem(open.id, item.id)}
              onOpen={() => {
                const index = open.items.findIndex((i) => i.id === item.id);
                openMedia(open.items.map(toMediaItem), Math.max(0, index));
              }}
            />
          ))}
        </div>
      )}
    </div>
  );
}

function CollectionCard({ collection, onOpen, onDelete }: { collection: MediaCollection; onOpen: () => void; onDelete: () => void }) {
  const cover = collection.items.slice(0, 4);
  return (
    <div
      data-testid="collection-card"
      role="button"
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={(e) => {
        if (e.key === 'Enter') onOpen();
      }}
      className="group cursor-pointer overflow-hidden rounded-xl border border-zinc-200 bg-white hover:border-[var(--accent)] dark:border-zinc-800 dark:bg-zinc-900"
    >
      <div className="grid aspect-square grid-cols-2 grid-rows-2 gap-0.5 bg-zinc-100 dark:bg-zinc-800">
        {[0, 1, 2, 3].map((k) =>
          cover[k] ? <CollectionCoverImage key={k} url={cover[k].thumbnailUrl} /> : <div key={k} className="bg-zinc-300/60 dark:bg-zinc-700/60" />,
        )}
      </div>
      <div className="flex items-center gap-2 px-3 py-2">
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-semibold text-zinc-900 dark:text-zinc-100">{collection.name}</div>
          <div className="text-xs text-zinc-500">{countText(collection.items.length, 'item')}</div>
        </div>
        <button
          type="button"
          title="Delete collection"
          onClick={(e) => {
            e.stopPropagation();
            onDelete();
          }}
          className="invisible rounded-md p-1 text-zinc-400 group-hover:visible hover:bg-red-500/10 hover:text-red-500"
        >
          🗑
        </button>
      </div>
    </div>
  );
}
