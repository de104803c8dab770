import { useShallow } from 'zustand/react/shallow';
import { useHiddenPostsStore } from '../../data/library';
import { ListRow, PersonalListPage } from './PersonalListPage';

export function HiddenPostsView() {
  const { hiddenPosts, unhidePost, clearAll } = useHiddenPostsStore(
    useShallow((s) => ({ hiddenPosts: s.hiddenPosts, unhidePost: s.unhidePost, clearAll: s.clearAll })),
  );
  return (
    <PersonalListPage
      title="Hidden Posts"
      count={hiddenPosts.length}
      clearLabel="Unhide All"
      onClear={clearAll}
      emptyTitle="No hidden posts"
      emptyDescription="Right-click a post and select 'Hide Post' to hide it"
    >
      {hiddenPosts.map((h) => (
        <ListRow
          key={`${h.boardId}/${h.postNo}`}
          boardId={h.boardId}
          threadNo={h.threadNo}
          detail={`No.${h.postNo}`}
          time={h.hiddenAt}
          text={h.snippet}
          textMuted
          action={
            <button
              type="button"
              onClick={() => unhidePost(h.boardId, h.postNo)}
              className="shrink-0 rounded-md bg-zinc-100 px-2.5 py-1 text-xs font-medium text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700"
            >
              Unhide
            </button>
          }
        />
      ))}
    </PersonalListPage>
  );
}
