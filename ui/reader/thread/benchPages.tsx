// The demo build's pages for the benchmarks (routed under "/__bench/" in the
// demo build only): "idle", a page that loads nothing, to navigate from; and
// "plain-thread/<board>/<no>", the baseline of the thread page: the same
// thread, loaded the same way, its comments as plain text, one item each.
import { useEffect, useState } from 'react';
import { useParams } from 'react-router';
import type { Post } from '../../data/imageboardTypes';
import { loadThread } from '../../data/threadCache';
import { htmlToText } from '../../data/textUtils';
import { useSettingsStore } from '../../core/settings/settingsStore';

function PlainCommentList({ boardId, threadNo }: { boardId: string; threadNo: number }) {
  const hasHydrated = useSettingsStore((s) => s.hasHydrated);
  const showNsfw = useSettingsStore((s) => s.showNsfw);
  const source = useSettingsStore((s) => s.selectedSource);
  const [posts, setPosts] = useState<Post[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!hasHydrated) return;
    let live = true;
    loadThread(boardId, threadNo, showNsfw, source).then(
      (p) => live && setPosts(p),
      (e) => live && setError(String(e)),
    );
    return () => {
      live = false;
    };
  }, [hasHydrated, boardId, threadNo, showNsfw, source]);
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

export function BenchPages() {
  const rest = useParams()['*'] ?? '';
  const m = /^plain-thread\/([^/]+)\/(\d+)$/.exec(rest);
  if (m) return <PlainCommentList boardId={decodeURIComponent(m[1])} threadNo={Number(m[2])} />;
  return <div data-testid="bench-idle" />;
}
