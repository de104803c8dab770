import { useState } from 'react';

/**
 * A saved search's name on its row. Every edit goes to the store, which keeps
 * the name trimmed; while the field has the focus it shows the text as typed
 * (so a space typed between words stays), and once left it shows the stored name.
 */
export function SearchNameField({ name, onRename }: { name: string | undefined; onRename: (text: string) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      value={typed ?? name ?? ''}
      onFocus={() => setTyped(name ?? '')}
      onBlur={() => setTyped(null)}
      onChange={(e) => {
        setTyped(e.target.value);
        onRename(e.target.value);
      }}
      placeholder="Untitled search"
      aria-label="Search name"
      className="min-w-0 flex-1 rounded border border-transparent bg-transparent px-1 text-sm font-medium text-zinc-900 hover:border-zinc-300 focus:border-zinc-300 dark:text-zinc-100 dark:hover:border-zinc-700"
    />
  );
}
