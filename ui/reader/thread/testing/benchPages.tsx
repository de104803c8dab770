// The demo build's pages for the benchmarks (routed under "/__bench/" in the
// demo build only): "idle", a page that loads nothing, to navigate from;
// "plain-thread/<board>/<no>", the baseline of the thread page: the same
// thread, loaded the same way, its comments as plain text, one item each; and
// the baselines of the two searches, "plain-search/thread/<board>/<no>" and
// "plain-search/catalog/<board>": a field filtering the same texts (comments;
// subjects and comments) into a plain list at every keystroke.
import { useEffect, useMemo, useState } from 'react';
import { useParams } from 'react-router';
import { loadCatalog, loadThread } from '../../../data/cache';
import { decodeEntities, htmlToText } from '../../../data/thread';
import { useSettingsStore } from '../../../core/settings/settingsStore';

/** Loads once the settings are in, as the real pages do. */
function useLoaded<T>(load: (showNsfw: boolean, source: string) => Promise<T>, key: string) {
  const hasHydrated = useSettingsStore((s) => s.hasHydrated);
  const showNsfw = useSettingsStore((s) => s.showNsfw);
  const source = useSettingsStore((s) => s.selectedSource);
  const [value, setValue] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!hasHydrated) return;
    let live = true;
    load(showNsfw, source).then(
      (v) => live && setValue(v),
      (e) => live && setError(String(e)),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `load` is made anew by each render; the key names what it loads
  }, [hasHydrated, key, showNsfw, source]);
  return { value, error };
}

function PlainCommentList({ boardId, threadNo }: { boardId: string; threadNo: number }) {
  const { value: posts, error } = useLoaded((nsfw, source) => loadThread(boardId, threadNo, nsfw, source), `${boardId}/${threadNo}`);
  return (
    <div className="h-full overflow-y-auto p-4 text-sm" data-testid="plain-thread-scroll">
      {error ? <p>{error}</p> : null}
      <ol data-testid="plain-thread" className="flex flex-col gap-2">
        {posts?.map((p) => (
          <li key={p.no}>{htmlToText(p.com ?? '')}</li>
        ))}
      </ol>
    </div>
  );
}

function PlainSearch({ texts, error }: { texts: readonly { key: number; text: string }[] | null; error: string | null }) {
  const [search, setSearch] = useState('');
  const lowered = useMemo(() => texts?.map((t) => ({ ...t, lower: t.text.toLowerCase() })) ?? [], [texts]);
  const needle = search.toLowerCase();
  const shown = needle ? lowered.filter((t) => t.lower.includes(needle)) : lowered;
  return (
    <div className="flex h-full flex-col p-4 text-sm">
      <input type="text" value={search} placeholder="Search..." onChange={(e) => setSearch(e.target.value)} data-testid="plain-search-input" />
      {error ? <p>{error}</p> : null}
      <ol className="min-h-0 flex-1 overflow-y-auto" data-testid="plain-search" data-shown-search={search} data-ready={texts ? 'true' : undefined}>
        {shown.map((t) => (
          <li key={t.key}>{t.text}</li>
        ))}
      </ol>
    </div>
  );
}

function PlainThreadSearch({ boardId, threadNo }: { boardId: string; threadNo: number }) {
  const { value, error } = useLoaded((nsfw, source) => loadThread(boardId, threadNo, nsfw, source), `${boardId}/${threadNo}`);
  const texts = useMemo(() => value?.map((p) => ({ key: p.no, text: htmlToText(p.com ?? '') })) ?? null, [value]);
  return <PlainSearch texts={texts} error={error} />;
}

function PlainCatalogSearch({ boardId }: { boardId: string }) {
  const { value, error } = useLoaded((nsfw, source) => loadCatalog(boardId, nsfw, source), boardId);
  const texts = useMemo(
    () => value?.map((t) => ({ key: t.op.no, text: `${decodeEntities(t.op.sub)}\n${htmlToText(t.op.com ?? '')}` })) ?? null,
    [value],
  );
  return <PlainSearch texts={texts} error={error} />;
}

export function BenchPages() {
  const rest = useParams()['*'] ?? '';
  const thread = /^plain-thread\/([^/]+)\/(\d+)$/.exec(rest);
  if (thread) return <PlainCommentList boardId={decodeURIComponent(thread[1])} threadNo={Number(thread[2])} />;
  const threadSearch = /^plain-search\/thread\/([^/]+)\/(\d+)$/.exec(rest);
  if (threadSearch) return <PlainThreadSearch boardId={decodeURIComponent(threadSearch[1])} threadNo={Number(threadSearch[2])} />;
  const catalogSearch = /^plain-search\/catalog\/([^/]+)$/.exec(rest);
  if (catalogSearch) return <PlainCatalogSearch boardId={decodeURIComponent(catalogSearch[1])} />;
  return <div data-testid="bench-idle" />;
}
