import { useShallow } from 'zustand/react/shallow';
import { useBookmarksStore } from '../../data/library';
import { RowRemoveButton } from './glyphs';
import { ListRow, PersonalListPage } from './PersonalListPage';

/** Bookmarked posts; a row opens the thread that holds the post. No clear-all. */
export function BookmarksView() {
  const { bookmarks, removeBookmark } = useBookmarksStore(
    useShallow((s) => ({ bookmarks: s.bookmarks, removeBookmark: s.removeBookmark })),
  );
  return (
    <PersonalListPage
      title="Bookmarks"
      count={bookmarks.length}
      emptyTitle="No bookmarks yet"
      emptyDescription="Bookmark posts in threads to save them here"
    >
      {bookmarks.map((b) => (
        <ListRow
          key={`${b.boardId}/${b.postNo}`}
          boardId={b.boardId}
          threadNo={b.threadNo}
          detail={`No.${b.postNo}`}
          time={b.timestamp}
          text={b.postSnippet}
          textMuted
          pictureUrl={b.thumbnailUrl}
          action={<RowRemoveButton title="Remove bookmark" onClick={() => removeBookmark(b.postNo, b.boardId)} />}
        />
      ))}
    </PersonalListPage>
  );
}
