// The viewer's save-to-collection menu: one entry per collection, and a name
// box that creates a collection and saves the item into it at once (the only
// thing on offer while there are no collections yet).
import { useState } from 'react';
import type { MediaCollection } from '../../data/library';

export interface CollectionMenuProps {
  collections: readonly MediaCollection[];
  saveTo(collectionId: string): void;
  createAndSave(name: string): void;
}

/** A folder with a plus: "save to collection", not a zoom. */
export function SaveToCollectionIcon() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
      <path d="M12 10v6M9 13h6" />
    </svg>
  );
}

export function CollectionMenu({ collections, saveTo, createAndSave }: CollectionMenuProps) {
  const empty = collections.length === 0;
  const [naming, setNaming] = useState(empty);
  const [name, setName] = useState('');
  const create = () => createAndSave(name);

  return (
    // Clicks inside stay here: the viewer's layer closes open menus on a click.
    <div className="absolute right-0 top-10 w-52 rounded bg-zinc-900 p-1 text-sm shadow-lg" role="menu" onClick={(e) => e.stopPropagation()}>
      {empty ? <p className="p-2 text-zinc-400">No collections yet.</p> : null}
      {collections.map((c) => (
        <button key={c.id} type="button" role="menuitem" className="flex w-full justify-between rounded px-2 py-1 text-left hover:bg-white/10" onClick={() => saveTo(c.id)}>
          <span className="truncate">{c.name}</span>
          <span className="text-xs text-zinc-500">{c.items.length}</span>
        </button>
      ))}
      {naming ? (
        <div className={`flex flex-col gap-1 p-1 ${empty ? '' : 'mt-1 border-t border-white/10 pt-2'}`}>
          <input
            type="text"
            value={name}
            autoFocus
            placeholder="New collection name"
            aria-label="New collection name"
            className="rounded bg-white/10 px-2 py-1 text-zinc-100 placeholder:text-zinc-500 focus:outline-none focus:ring-1 focus:ring-[var(--accent)]"
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') create();
            }}
          />
          <button type="button" className="rounded bg-[var(--accent)] px-2 py-1 text-white hover:opacity-90" onClick={create}>
            Create and save
          </button>
        </div>
      ) : (
        <button
          type="button"
          role="menuitem"
          className="mt-1 w-full rounded border-t border-white/10 px-2 py-1 text-left text-[var(--accent-text)] hover:bg-white/10"
          onClick={() => setNaming(true)}
        >
          New collection…
        </button>
      )}
    </div>
  );
}
