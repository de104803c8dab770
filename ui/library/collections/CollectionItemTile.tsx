import { useProxiedImage } from '../../data/cache';
import { mediaReferrerPolicy } from '../../data/api';
import { DRAG_TYPE } from './collectionMedia';
import type { CollectionItem, MediaCollection } from '../../data/library';

export interface CollectionItemTileProps {
  item: CollectionItem;
  collection: MediaCollection;
  isDuplicate?: boolean;
  selectionMode?: boolean;
  selected?: boolean;
  onSelectToggle: () => void;
  onRemove: () => void;
  onOpen: () => void;
}

/** One medium of the open collection: a square, draggable thumbnail. */
export function CollectionItemTile({
  item,
  collection,
  isDuplicate = false,
  selectionMode = false,
  selected = false,
  onSelectToggle,
  onRemove,
  onOpen,
}: CollectionItemTileProps) {
  const { src } = useProxiedImage(item.thumbnailUrl);
  return (
    <div
      data-testid="collection-tile"
      draggable
      onDragStart={(e) => {
        e.dataTransfer.effectAllowed = 'copy';
        e.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ fromCollectionId: collection.id, item }));
      }}
      onClick={selectionMode ? onSelectToggle : onOpen}
      className={
        'group relative aspect-square cursor-pointer overflow-hidden rounded-lg bg-zinc-200 dark:bg-zinc-800 ' +
        (selected ? 'ring-2 ring-[var(--accent)]' : '')
      }
    >
      {src ? <img src={src} referrerPolicy={mediaReferrerPolicy(src)} alt="" draggable={false} className="h-full w-full object-cover" /> : null}
      {selectionMode ? (
        <button
          type="button"
          title={selected ? 'Deselect' : 'Select'}
          aria-pressed={selected}
          onClick={(e) => {
            e.stopPropagation();
            onSelectToggle();
          }}
          className={
            'absolute top-1.5 left-1.5 z-10 flex h-6 w-6 items-center justify-center rounded-full border-2 text-xs text-white ' +
            (selected ? 'border-[var(--accent)] bg-[var(--accent)]' : 'border-white bg-black/30')
          }
        >
          {selected ? '✓' : ''}
        </button>
      ) : (
        <button
          type="button"
          title="Remove from collection"
          onClick={(e) => {
            e.stopPropagation();
            onRemove();
          }}
          className="absolute top-1.5 right-1.5 z-10 hidden h-6 w-6 items-center justify-center rounded-full bg-black/60 text-sm text-white group-hover:flex hover:bg-red-600"
        >
          ×
        </button>
      )}
      {isDuplicate ? (
        <span
          className={
            'absolute left-1.5 rounded bg-amber-400 px-1.5 text-[10px] font-bold text-black ' + (selectionMode ? 'top-9' : 'top-1.5')
          }
        >
          DUP
        </span>
      ) : null}
      {item.filename ? (
        <div className="absolute inset-x-0 bottom-0 truncate bg-black/60 px-1.5 py-0.5 text-[11px] text-white">{item.filename}</div>
      ) : null}
    </div>
  );
}

/** One cell of a collection card's cover. */
export function CollectionCoverImage({ url }: { url: string }) {
  const { src } = useProxiedImage(url);
  return (
    <div className="overflow-hidden bg-zinc-200 dark:bg-zinc-800">
      {src ? <img src={src} referrerPolicy={mediaReferrerPolicy(src)} alt="" className="h-full w-full object-cover" /> : null}
    </div>
  );
}
