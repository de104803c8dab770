export { BlockedUsersView } from './lists/BlockedUsersView';
