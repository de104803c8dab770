import { useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { EmptyState } from '../../core/controls/EmptyState';
import { SearchInput } from '../../core/controls/SearchInput';
import { downloadTextFile, exportThreadJson, exportThreadMarkdown } from '../../data/backup/backup';
import { useArchiveStore, type ArchiveSnapshot } from '../../data/library';
import { MAX_POST_CARDS, matchPosts, matchSnapshots, postSubject, postText } from './archiveSearch';
import { countText } from '../../core/countText';

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));
/** A stored snapshot's post count: a number with its noun, anything else as it is. */
const postCountText = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(text(v));
  return Number.isFinite(n) ? countText(n, 'post') : '';
};

function savedAtText(ms: unknown): string {
  const date = new Date(typeof ms === 'number' ? ms : Number.NaN);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString();
}

const threadPath = (s: ArchiveSnapshot) =>
  `/board/${encodeURIComponent(s.boardId)}/thread/${encodeURIComponent(String(s.threadNo))}`;

/** The saved thread snapshots: a searchable list, one snapshot's posts, exports and deletion. */
export function ArchivesView() {
  const { snapshots, removeSnapshot, clearSnapshots } = useArchiveStore(
    useShallow((s) => ({ snapshots: s.snapshots, removeSnapshot: s.removeSnapshot, clearSnapshots: s.clearSnapshots })),
  );
  const navigate = useNavigate();
  const [listQuery, setListQuery] = useState('');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [postQuery, setPostQuery] = useState('');

  useEffect(() => {
    if (selectedId === null || !snapshots.some((s) => s.id === selectedId)) setSelectedId(snapshots[0]?.id ?? null);
  }, [snapshots, selectedId]);

  const matching = useMemo(() => matchSnapshots(snapshots, listQuery), [snapshots, listQuery]);
  const selected = useMemo(() => snapshots.find((s) => s.id === selectedId) ?? null, [snapshots, selectedId]);
  const posts = useMemo(() => (selected ? matchPosts(selected.posts ?? [], postQuery) : []), [selected, postQuery]);

  const exportAs = (kind: 'md' | 'json') => {
    if (!selected) return;
    const base = `${selected.boardId}-${selected.threadNo}-archive`;
    if (kind === 'md') {
      downloadTextFile(exportThreadMarkdown(selected.posts ?? [], selected.boardId, selected.threadNo), `${base}.md`, 'text/markdown');
    } else {
      downloadTextFile(exportThreadJson(selected.posts ?? [], selected.boardId, selected.threadNo), `${base}.json`, 'application/json');
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col p-4" data-testid="archives-view">
      <header className="mb-3 flex items-center gap-3">
        <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">Archives</h1>
        <span className="text-sm text-zinc-500 dark:text-zinc-400">{snapshots.length} saved {snapshots.length === 1 ? 'thread' : 'threads'}</span>
        <button
          type="button"
          onClick={clearSnapshots}
          disabled={snapshots.length === 0}
          className="ml-auto rounded-md bg-red-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-red-500 disabled:cursor-not-allowed disabled:opacity-40"
        >
          Clear All
        </button>
      </header>
      {snapshots.length === 0 ? (
        <EmptyState
          title="No saved archives yet"
          description="Enable Auto-Save Dying Threads in Settings and open active threads near bump limit."
        />
      ) : (
        <div className="flex min-h-0 flex-1 flex-col gap-3 min-[1280px]:flex-row">
          <section className="flex max-h-[45%] min-h-0 flex-col gap-2 min-[1280px]:max-h-none min-[1280px]:w-[340px] min-[1280px]:shrink-0">
            <SearchInput value={listQuery} onChange={setListQuery} placeholder="Search archives..." />
            <div className="pane-scrollbar flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto pr-1" data-testid="archive-list">
              {matching.length === 0 ? <p className="p-3 text-sm text-zinc-500">No matches.</p> : null}
              {matching.map((s) => (
                <button
                  key={s.id}
                  type="button"
                  data-testid="archive-entry"
                  aria-pressed={s.id === selectedId}
                  onClick={() => {
                    setSelectedId(s.id);
                    setPostQuery('');
                  }}
                  className={
                    'rounded-xl border px-3 py-2 text-left ' +
                    (s.id === selectedId
                      ? 'border-[var(--accent)] bg-[color-mix(in_oklab,var(--accent)_8%,transparent)]'
                      : 'border-zinc-200 bg-white hover:border-zinc-300 dark:border-zinc-800 dark:bg-zinc-900 dark:hover:border-zinc-700')
                  }
                >
                  <div className="flex items-baseline justify-between gap-2">
                    <span className="font-mono text-sm text-[var(--accent-text)]">
                      /{text(s.boardId)}/ No.{text(s.threadNo)}
                    </span>
                    <span className="shrink-0 text-xs text-zinc-500">{postCountText(s.postCount)}</span>
                  </div>
                  <div className="truncate text-sm font-medium text-zinc-900 dark:text-zinc-100">{text(s.title)}</div>
                  {text(s.snippet) !== '' ? (
                    <div className="line-clamp-2 text-xs text-zinc-500 dark:text-zinc-400">{text(s.snippet)}</div>
                  ) : null}
                  <div className="mt-1 text-[11px] text-zinc-400">Saved {savedAtText(s.savedAt)}</div>
                </button>
              ))}
            </div>
          </section>
          <section className="flex min-h-0 min-w-0 flex-1 flex-col rounded-xl border border-zinc-200 bg-white p-3 dark:border-zinc-800 dark:bg-zinc-900" data-testid="archive-detail">
            {selected ? (
              <>
                <div className="flex flex-wrap items-center gap-2">
                  <span className="font-mono text-sm text-[var(--accent-text)]">
                    /{text(selected.boardId)}/ No.{text(selected.threadNo)}
                  </span>
                  <span className="text-xs text-zinc-500">{postCountText(selected.postCount)}</span>
                  <div className="ml-auto flex flex-wrap gap-2">
                    <button type="button" onClick={() => void navigate(threadPath(selected))} className={plainButton}>
                      Open Live Thread
                    </button>
                    <button
                      type="button"
                      onClick={() => exportAs('md')}
                      className="rounded-md bg-[var(--accent)] px-3 py-1 text-xs font-semibold text-white hover:opacity-90"
                    >
                      Export Markdown
                    </button>
                    <button type="button" onClick={() => exportAs('json')} className={plainButton}>
                      Export JSON
                    </button>
                    <button
                      type="button"
                      onClick={() => {
                        removeSnapshot(selected.id);
                        setSelectedId(null);
                      }}
                      className="rounded-md bg-red-600 px-3 py-1 text-xs font-semibold text-white hover:bg-red-500"
                    >
                      Delete
                    </button>
                  </div>
                </div>
                <h2 className="mt-2 mb-2 text-lg font-semibold break-words text-zinc-900 dark:text-zinc-100">{text(selected.title)}</h2>
                <SearchInput value={postQuery} onChange={setPostQuery} placeholder="Search within this archive..." />
                <div className="pane-scrollbar mt-2 flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto pr-1" data-testid="archive-posts">
                  {posts.length === 0 ? <p className="p-3 text-sm text-zinc-500">No posts match this query.</p> : null}
                  {posts.slice(0, MAX_POST_CARDS).map((p, i) => {
                    const comment = postText(p);
                    const subject = postSubject(p);
                    return (
                      <article
                        key={`${text(p.no)}-${i}`}
                        data-testid="archive-post"
                        className="rounded-lg border border-zinc-200 px-3 py-2 dark:border-zinc-800"
                      >
                        <div className="flex gap-3 font-mono text-xs text-zinc-500">
                          <span>No.{text(p.no)}</span>
                          {text(p.id) !== '' ? <span>ID:{text(p.id)}</span> : null}
                        </div>
                        {subject !== '' ? <div className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">{subject}</div> : null}
                        <p className="line-clamp-3 text-sm whitespace-pre-line text-zinc-700 dark:text-zinc-300">
                          {comment === '' ? '(no comment)' : comment}
                        </p>
                      </article>
                    );
                  })}
                  {posts.length > MAX_POST_CARDS ? (
                    <p className="p-2 text-center text-xs text-zinc-500">Showing first {countText(MAX_POST_CARDS, 'match', 'matches')}.</p>
                  ) : null}
                </div>
              </>
            ) : (
              <EmptyState title="Select an archive" description="Pick a saved thread on the left to browse its snapshot." />
            )}
          </section>
        </div>
      )}
    </div>
  );
}

const plainButton =
  'rounded-md bg-zinc-100 px-3 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-200 dark:hover:bg-zinc-700';
